#!/usr/bin/env python3
# The README's option block, under "## Command line", is `frameget --help` to the byte; a
# difference is printed as a diff and fails. Usage: readme_help.py FRAMEGET README.md
import difflib
import subprocess
import sys

frameget, readme = sys.argv[1], sys.argv[2]
help_text = subprocess.run([frameget, "--help"], capture_output=True, text=True,
                           check=True).stdout.rstrip("\n").split("\n")
lines = open(readme).read().split("\n")
start = lines.index("## Command line")
first = lines.index("```", start) + 1
block = lines[first:lines.index("```", first)]
if block != help_text:
    sys.stdout.writelines(difflib.unified_diff([l + "\n" for l in block],
                                               [l + "\n" for l in help_text],
                                               "README.md", "frameget --help"))
    sys.exit(1)
