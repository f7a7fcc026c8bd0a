#!/usr/bin/env python3
"""Checks the layer rule: every folder includes only its own layer and the layers below it.

    framework/  <-  engine/  <-  processor/  <-  editor/  <-  plugin/

Every library exports the project root as its include folder, so the compiler finds any header
from anywhere and a wrong-way include would build without complaint; this check is what stops it.
The engine may use only the framework headers its CMake file names (NURE_ENGINE_FRAMEWORK_HEADERS)
and no JUCE window module. Inside the editor, look/ includes no other editor folder: the components
draw with the look, never the other way round. Tests mirror the folders they test.

Usage: scripts/check-layers.py [--root DIR]   (default: the repository this script is in)
       scripts/check-layers.py --self-test     (the check catches each kind of wrong include)
Prints every include that crosses a layer the wrong way; exits 1 if there is one.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

LAYERS = ["framework/", "engine/", "processor/", "editor/", "plugin/"]

# JUCE modules that bring a window system; the engine builds and is tested without one.
JUCE_WINDOW_MODULES = {"juce_gui_basics", "juce_gui_extra", "juce_opengl", "juce_audio_processors",
                       "juce_audio_plugin_client", "juce_audio_utils"}

# Headers generated into the build tree (embedded fonts), included by their bare name, and the
# folder whose code may include each.
GENERATED = {"FrameworkFontData.h": "framework/", "PluginFontData.h": "editor/"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def engine_framework_headers(root):
    """The framework headers engine/CMakeLists.txt allows the engine (a list, one a line)."""
    text = open(os.path.join(root, "engine", "CMakeLists.txt"), encoding="utf-8").read()
    match = re.search(r"set\(NURE_ENGINE_FRAMEWORK_HEADERS\s+([^)]*)\)", text)
    if not match:
        sys.exit("engine/CMakeLists.txt names no NURE_ENGINE_FRAMEWORK_HEADERS")
    return [h for h in match.group(1).split() if not h.startswith("#")]


def rules(root):
    """Folder prefix -> the include prefixes (or exact headers) its files may use."""
    engine_allowed = ["engine/"] + engine_framework_headers(root)
    below = {
        "framework/": ["framework/"],
        "engine/": engine_allowed,
        "processor/": ["framework/", "engine/", "processor/"],
        "editor/": ["framework/", "engine/", "processor/", "editor/"],
        "plugin/": ["framework/", "engine/", "processor/", "editor/", "plugin/"],
    }
    # The look-and-feel serves every component of the window and knows none of them.
    below["editor/look/"] = ["framework/", "engine/", "processor/", "editor/look/"]
    product = below["plugin/"]
    table = dict(below)
    table["standalone/"] = product + ["standalone/"]
    # The tools run the engine without a window; what they write goes through the one writer of
    # whole files.
    table["tools/"] = ["engine/", "tools/"] + engine_allowed + ["framework/FileReplacer.h"]
    table["bench/"] = product + ["bench/", "tools/"]
    table["resources/"] = []
    table["tests/support/"] = ["tests/support/"]
    for layer in LAYERS:
        table["tests/" + layer] = below[layer] + ["tests/" + layer, "tests/support/"]
    # Signals the engine's pictures are checked with come from the render tool.
    table["tests/engine/"] += ["tools/render/"]
    table["tests/processor/"] += ["tests/framework/"]
    # The editor is tested as a host opens it: through the factory only the plug-in layer knows.
    table["tests/editor/"] += ["tests/framework/", "plugin/PluginEditorFactory.h"]
    # Host tests load the built bundles; they read pictures with the engine's frequency scale.
    table["tests/host/"] = ["tests/host/", "tests/support/", "engine/image/FrequencyScale.h"]
    table["tests/standalone/"] = ["framework/", "standalone/", "tests/standalone/", "tests/support/"]
    # The whole program under load, in one process: the processor, its window and the host helpers.
    table["tests/concurrency/"] = product + ["tests/concurrency/", "tests/editor/", "tests/host/", "tests/support/"]
    return table


def source_files(root, use_git):
    if use_git:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--", "*.cpp", "*.h"],
                             check=True, capture_output=True).stdout.decode()
        return [f for f in out.split("\0") if f]
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith((".cpp", ".h")):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(found)


def rule_for(path, table):
    matches = [prefix for prefix in table if path.startswith(prefix)]
    return max(matches, key=len) if matches else None


def allowed(include, permitted):
    return any(include == p or (p.endswith("/") and include.startswith(p)) for p in permitted)


def check(root, use_git):
    table = rules(root)
    problems = []
    for path in source_files(root, use_git):
        folder = rule_for(path, table)
        if folder is None:
            continue
        permitted = table[folder]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, include = match.groups()
                where = f"{path}:{number}: "
                if kind == "<":
                    module = include.split("/")[0]
                    if folder in ("engine/", "tests/engine/") and module in JUCE_WINDOW_MODULES:
                        problems.append(where + f"the engine includes the window module {module}")
                    continue
                if "/" not in include:
                    beside = os.path.join(os.path.dirname(os.path.join(root, path)), include)
                    owner = GENERATED.get(include)
                    if os.path.exists(beside) or (owner and path.startswith(owner)):
                        continue
                    problems.append(where + f'"{include}" is neither beside it nor a generated header of its layer')
                    continue
                if not allowed(include, permitted):
                    problems.append(where + f'"{include}" is not among what {folder} may include '
                                    f"({', '.join(permitted)})")
    return problems


def self_test():
    """Small trees, each with one include of a kind the rule forbids (and one without): the check
    must name exactly the wrong one, so a check that passes everything cannot go unnoticed."""
    cmake = "set(NURE_ENGINE_FRAMEWORK_HEADERS\n    framework/ThreadRules.h)\n"
    base = {
        "engine/CMakeLists.txt": cmake,
        "framework/ThreadRules.h": "",
        "framework/PluginProcessor.h": "",
        "framework/gui/editor/PluginEditor.h": '#include "framework/PluginProcessor.h"\n',
        "engine/analysis/FFTProcessor.h": '#include "framework/ThreadRules.h"\n#include <juce_dsp/juce_dsp.h>\n',
        "processor/Params.h": '#include "engine/analysis/FFTProcessor.h"\n',
        "editor/MainComponent.h": '#include "processor/Params.h"\n#include "framework/gui/editor/PluginEditor.h"\n',
        "plugin/PluginEditorFactory.h": '#include "editor/MainComponent.h"\n',
        "tests/editor/EditorTestSupport.h": '#include "plugin/PluginEditorFactory.h"\n',
    }
    wrong = [
        ("framework/PluginProcessor.cpp", '#include "engine/analysis/FFTProcessor.h"\n'),
        ("engine/colour/ColourMap.cpp", '#include "processor/Params.h"\n'),
        ("engine/image/FrequencyScale.cpp", '#include "framework/PluginProcessor.h"\n'),
        ("engine/image/SpectrogramImage.cpp", "#include <juce_gui_basics/juce_gui_basics.h>\n"),
        ("processor/UIView.cpp", '#include "editor/MainComponent.h"\n'),
        ("editor/look/Icons.cpp", '#include "plugin/PluginEditorFactory.h"\n'),
        ("editor/look/PluginLookAndFeel.cpp", '#include "editor/MainComponent.h"\n'),
        ("tests/engine/analysis/FifoBufferTest.cpp", '#include "processor/Params.h"\n'),
        ("tests/editor/MainComponentTest.cpp", '#include "plugin/PluginEntry.h"\n'),
        ("editor/view/SpectrogramComponent.cpp", '#include "Missing.h"\n'),
    ]
    failures = []

    def run(extra):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**base, **extra}.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            return check(root, use_git=False)

    if run({}):
        failures.append(f"a tree that keeps the rule was refused: {run({})}")
    for path, text in wrong:
        found = run({path: text})
        if len(found) != 1 or not found[0].startswith(path + ":1: "):
            failures.append(f"{path} with {text.strip()} gave {found or 'no complaint'}")
    for f in failures:
        print("    " + f, file=sys.stderr)
    print("Layer check self-test: " + ("FAILED" if failures else f"each of {len(wrong)} wrong includes is caught"))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", help="a source tree to check instead of this repository (every file in it)")
    parser.add_argument("--self-test", action="store_true", help="check the check on small trees of its own")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    root = args.root or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root, use_git=args.root is None)
    if problems:
        print("Includes that cross a layer the wrong way (framework <- engine <- processor <- editor <- plugin):",
              file=sys.stderr)
        for p in problems:
            print("    " + p, file=sys.stderr)
        return 1
    print("Layers: every include points to its own layer or one below.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
