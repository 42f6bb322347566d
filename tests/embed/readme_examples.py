"""The examples of the README and the docs still build, run and print what
they show.

    readme_examples.py SOURCE_DIR INCLUDE_DIR PLUGIN_LIBRARY ANALYSIS_LIBRARY WORK_DIR DOC...

Every fenced block marked c, cpp or python in the DOC files is a whole
program. The C and C++ ones are built against the libraries of the build
tree; the Python ones run in SOURCE_DIR (the examples' paths are the
repository's) with the environment that the test sets for the Python module.
Where a document shows a program's output, the program prints exactly that:
for C and C++ the lines starting with "# " of the sh block right after it,
for Python the unlabelled block right after it. A shown output that starts
with "..." is the end of what the program prints. Prints what it ran, per
document."""

import os
import re
import subprocess
import sys

LANGUAGES = ("c", "cpp", "python")


def fenced_blocks(path):
    """The fenced blocks of a document, as (language, text) in order."""
    text = open(path, encoding="utf-8").read()
    return re.findall(r"^```(\w*)\n(.*?)^```$", text, flags=re.M | re.S)


def shown_after_run(shell):
    """The lines of a shell block shown as comments after its commands."""
    return [line[2:] for line in shell.splitlines() if line.startswith("# ")]


def check_output(name, printed, shown):
    lines = printed.splitlines()
    if shown and shown[0] == "...":
        shown = shown[1:]
        lines = lines[-len(shown):]
    if lines != shown:
        sys.exit(f"{name} printed:\n" + "\n".join(printed.splitlines()) +
                 "\nbut the document shows:\n" + "\n".join(shown))


def run(command, cwd, name):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{name}: {' '.join(command)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done.stdout


def run_document(path, source, link, work):
    """Runs the examples of one document; returns how many of each language
    ran and how many of them had their output compared."""
    blocks = fenced_blocks(path)
    ran = {language: 0 for language in LANGUAGES}
    compared = 0
    stem = os.path.splitext(os.path.basename(path))[0]
    for i, (language, text) in enumerate(blocks):
        if language not in LANGUAGES:
            continue
        following = blocks[i + 1] if i + 1 < len(blocks) else ("", "")
        name = f"{os.path.relpath(path, source)}: the {language} example {ran[language] + 1}"
        shown = None
        if language == "python":
            printed = run([sys.executable, "-c", text], source, name)
            if following[0] == "":
                shown = following[1].splitlines()
        else:
            ending, compiler, standard = ("c", "cc", "-std=c99") if language == "c" else \
                ("cpp", "c++", "-std=c++17")
            program = os.path.join(work, f"{stem}-{i}")
            with open(f"{program}.{ending}", "w", encoding="utf-8") as out:
                out.write(text)
            run([compiler, standard, "-Wall", "-Werror", f"{program}.{ending}", "-o", program] + link,
                work, name)
            printed = run([program], work, name)
            if following[0] == "sh":
                shown = shown_after_run(following[1])
        if shown:
            check_output(name, printed, shown)
            compared += 1
        ran[language] += 1
    return ran, compared


def main():
    source, include, plugin, analysis, work = (os.path.abspath(a) for a in sys.argv[1:6])
    documents = sys.argv[6:]
    link = [f"-I{include}"]
    for library in (plugin, analysis):
        folder = os.path.dirname(library)
        name = re.sub(r"^lib(.*)\.so.*$", r"\1", os.path.basename(library))
        link += [f"-L{folder}", f"-l{name}", f"-Wl,-rpath,{folder}"]
    os.makedirs(work, exist_ok=True)
    total = 0
    for path in documents:
        ran, compared = run_document(path, source, link, work)
        total += sum(ran.values())
        print(f"{os.path.relpath(path, source)}: ran {ran}, output compared for {compared}")
    if total == 0:
        sys.exit(f"no examples found in {documents}")


if __name__ == "__main__":
    main()
