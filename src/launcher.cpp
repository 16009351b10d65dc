// The ondrel program's entry. A later launch hands its request to the running
// instance from here, before the application's libraries are loaded (loading
// them is most of a launch's time); otherwise it loads the application
// module, which claims the instance properly and runs. An instance that is
// slow to confirm is left to the module, with the connection already made.

#include "app/shell/QuickHandOver.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <dlfcn.h>

namespace {

// The module sits beside the program in the build tree, and in the library
// folder once installed (ONDREL_MODULE_DIR, relative to the program's). Its
// functions are bound at their first call, as a program's are: binding the
// thousands it could call before it runs was a millisecond or two of every
// launch (Qt's own libraries bind theirs at once whatever is asked).
void *loadModule(std::string &errors)
{
    const std::unique_ptr<char, decltype(&std::free)> self(::realpath("/proc/self/exe", nullptr),
                                                           &std::free);
    if (!self) return nullptr;
    std::string folder = self.get();
    folder.erase(folder.rfind('/'));
    for (const std::string &candidate :
         {folder + "/ondrel-app.so", folder + "/" ONDREL_MODULE_DIR "/ondrel-app.so"}) {
        if (void *module = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL)) return module;
        errors += std::string("\n  ") + ::dlerror();
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    const QuickHandOver::Result handOver = QuickHandOver::handOver(argc, argv);
    if (handOver.status == QuickHandOver::Result::Status::handedOver) return 0;
    std::string errors;
    void *module = loadModule(errors);
    using Main = int (*)(int, char **, const QuickHandOver::Result *);
    const auto run = module ? reinterpret_cast<Main>(::dlsym(module, "ondrel_main")) : nullptr;
    if (!run) {
        if (module) errors += std::string("\n  ") + ::dlerror();
        std::fprintf(stderr, "ondrel : le module de l’application ne se charge pas :%s\n",
                     errors.c_str());
        return 1;
    }
    return run(argc, argv, &handOver);
}
