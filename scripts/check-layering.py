#!/usr/bin/env python3
"""Checks that the includes of src/ point down the layers only.

- A core folder includes only the core folders below it; folders on one level
  never include each other. src/core never includes app/ or platform/.
- The interfaces at the top of src/platform/ include only core and other
  interfaces; the backends (platform/x11/, capture/, session/) sit below them.
- src/app includes only the interfaces of platform/, never a backend, except
  the start-up code, which constructs the backends.
- Inside src/app: services/, then shared/ (what several windows use), then
  editor/, then the windows (panel/, files/, settings/, which never include
  each other), then shell/. A folder includes only its own and those below.
- Project includes are full paths from src/ ("core/text/CharClass.h").

Usage: check-layering.py [SRC_DIR]. Prints one line per violation and exits 1
when there is any.
"""

import pathlib
import re
import sys

# Lower levels first; a core folder may include its own level's folder only
# when it is itself.
CORE_LEVELS = [
    {"text"},
    {"io"},
    {"json"},
    {"notes", "markdown", "calc", "textfile", "desktop"},
    {"eval"},
]
CORE_LEVEL = {folder: level for level, folders in enumerate(CORE_LEVELS) for folder in folders}

PLATFORM_BACKENDS = {"x11", "capture", "session"}

APP_LEVELS = [
    {"services"},
    {"shared"},
    {"editor"},
    {"panel", "files", "settings"},
    {"shell"},
]
APP_LEVEL = {folder: level for level, folders in enumerate(APP_LEVELS) for folder in folders}

# Start-up code builds the services and the backends, so it may include both.
STARTUP_FILES = {
    "main.cpp",
    "app/shell/AppDelegate.h",
    "app/shell/AppDelegate.cpp",
}

# Known exceptions, as (including file, included file).
EXCEPTIONS: set = set()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
GENERATED = re.compile(r"(^|/)(moc_[^/]*|ui_[^/]*|[^/]*\.moc)$")


def core_rule(source, target):
    """The reason `source` (in src/core) may not include `target`, or None."""
    parts = target.split("/")
    if parts[0] in ("app", "platform"):
        return "core never includes app/ or platform/"
    if parts[0] != "core":
        return None
    own, other = source.split("/")[1], parts[1]
    if own == other or own not in CORE_LEVEL or other not in CORE_LEVEL:
        return None  # an unknown folder is reported once, on its own files
    if CORE_LEVEL[other] > CORE_LEVEL[own]:
        return f"core/{own}/ sits below core/{other}/"
    if CORE_LEVEL[other] == CORE_LEVEL[own]:
        return f"core/{own}/ and core/{other}/ are on one level and never include each other"
    return None


def platform_rule(source, target):
    parts = target.split("/")
    if parts[0] == "app":
        return "platform never includes app/"
    if parts[0] != "platform" or len(parts) == 2:
        return None
    if len(source.split("/")) == 2:
        return "a platform interface never includes a backend"
    return None


def app_rule(source, target):
    parts = target.split("/")
    if parts[0] == "platform" and len(parts) > 2 and source not in STARTUP_FILES:
        return "app includes the platform interfaces only, never a backend"
    if parts[0] != "app" or len(parts) < 3:
        return None
    own, other = source.split("/")[1], parts[1]
    if own == other or own not in APP_LEVEL or other not in APP_LEVEL:
        return None  # an unknown folder is reported once, on its own files
    if APP_LEVEL[other] > APP_LEVEL[own]:
        return f"app/{own}/ sits below app/{other}/"
    if APP_LEVEL[other] == APP_LEVEL[own]:
        return f"app/{own}/ and app/{other}/ are on one level and never include each other"
    return None


def check_file(src, path):
    source = path.relative_to(src).as_posix()
    top = source.split("/")[0]
    problems = []
    if top == "core" and len(source.split("/")) == 2 and path.name != "CMakeLists.txt":
        problems.append(f"{source}: core files live in an engine folder (core/<engine>/)")
    if top == "core" and len(source.split("/")) > 2 and source.split("/")[1] not in CORE_LEVEL:
        problems.append(
            f"{source}: core/{source.split('/')[1]}/ is not in the core order "
            "(scripts/check-layering.py)"
        )
    if top == "app" and len(source.split("/")) > 2 and source.split("/")[1] not in APP_LEVEL:
        if source.split("/")[1] != "resources":
            problems.append(
                f"{source}: app/{source.split('/')[1]}/ is not in the app order "
                "(scripts/check-layering.py)"
            )
    text = path.read_text(encoding="utf-8", errors="replace")
    for match in INCLUDE.finditer(text):
        target = match.group(1)
        line = text.count("\n", 0, match.start()) + 1
        where = f"{source}:{line}: includes \"{target}\""
        if GENERATED.search(target):
            continue
        if not (src / target).is_file():
            problems.append(f"{where}: not a full path from src/")
            continue
        if (source, target) in EXCEPTIONS:
            continue
        rule = {"core": core_rule, "platform": platform_rule, "app": app_rule}.get(top)
        reason = rule(source, target) if rule else None
        if reason:
            problems.append(f"{where}: {reason}")
    return problems


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    src = src.resolve()
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file())
    problems = [problem for path in files for problem in check_file(src, path)]
    for problem in problems:
        print(problem)
    for source, target in sorted(EXCEPTIONS):
        path = src / source
        if not path.is_file() or f'"{target}"' not in path.read_text(encoding="utf-8"):
            print(f"note: the exception {source} -> {target} is no longer needed; remove it")
    if problems:
        print(f"{len(problems)} layering violation(s) in {src}")
        return 1
    print(f"layering: {len(files)} files checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
