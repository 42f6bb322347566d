"""The examples of the README's section on live bars and honest backtests
still build, run and print what the README shows.

    readme_examples.py README INCLUDE_DIR ANALYSIS_LIBRARY WORK_DIR

The C and C++ examples are built against the analysis library of the build
tree; the Python examples run from the source tree (the folder of README),
with the environment that the test sets for the Python module. Where the
README shows output, the program prints exactly that; a shown output that
starts with "..." is the end of what the program prints."""

import os
import re
import subprocess
import sys

SECTION = "## Live bars and honest backtests"


def section_blocks(readme):
    """The fenced blocks of the section, as (language, text) in order."""
    text = open(readme, encoding="utf-8").read()
    start = text.index(SECTION)
    end = text.find("\n## ", start + len(SECTION))
    body = text[start:end if end != -1 else len(text)]
    return re.findall(r"^```(\w*)\n(.*?)^```$", body, flags=re.M | re.S)


def shown_after_run(shell):
    """The lines of a shell block shown as comments after its last command."""
    return [line[2:] for line in shell.splitlines() if line.startswith("# ")]


def check_output(name, printed, shown):
    lines = printed.splitlines()
    if shown and shown[0] == "...":
        shown = shown[1:]
        lines = lines[-len(shown):]
    if lines != shown:
        sys.exit(f"{name} printed:\n" + "\n".join(printed.splitlines()) +
                 "\nbut the README shows:\n" + "\n".join(shown))


def run(command, cwd, name):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{name}: {' '.join(command)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done.stdout


def main():
    readme, include, library, work = sys.argv[1:5]
    source = os.path.dirname(os.path.abspath(readme))
    libdir = os.path.dirname(os.path.abspath(library))
    include = os.path.abspath(include)
    link = [f"-I{include}", f"-L{libdir}", "-lstrokeseg_analysis", f"-Wl,-rpath,{libdir}"]
    os.makedirs(work, exist_ok=True)
    blocks = section_blocks(readme)
    checked = {"c": 0, "cpp": 0, "python": 0}
    for i, (language, text) in enumerate(blocks):
        following = blocks[i + 1] if i + 1 < len(blocks) else ("", "")
        name = f"the {language} example {checked.get(language, 0) + 1}"
        if language in ("c", "cpp"):
            ending, compiler, standard = ("c", "cc", "-std=c99") if language == "c" else \
                ("cpp", "c++", "-std=c++17")
            path = os.path.join(work, f"example{i}.{ending}")
            program = os.path.join(work, f"example{i}")
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
            run([compiler, standard, "-Wall", "-Werror", path, "-o", program] + link, work, name)
            printed = run([program], work, name)
            if following[0] == "sh":
                check_output(name, printed, shown_after_run(following[1]))
        elif language == "python":
            printed = run([sys.executable, "-c", text], source, name)
            if following[0] == "":
                check_output(name, printed, following[1].splitlines())
        else:
            continue
        checked[language] += 1
    if not all(checked.values()):
        sys.exit(f"examples missing from the section: {checked}")
    print(f"checked {checked}")


if __name__ == "__main__":
    main()
