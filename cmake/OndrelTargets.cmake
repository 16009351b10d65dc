# Sources are collected by glob so that adding a class is adding its file pair.
function(ondrel_glob_sources out dir)
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS
        ${dir}/*.cpp ${dir}/*.h)
    set(${out} ${_files} PARENT_SCOPE)
endfunction()
