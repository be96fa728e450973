#!/usr/bin/env python3
"""Compares the control values Ardour shows (name<TAB>value... lines) or a
session holds (symbol<TAB>value lines) with a program's values as the built
LV2 bundle gives them: its preset's port values, written by the plug-in itself
from the program, matched to Ardour's controls through the ports' names and
symbols in the bundle's dsp.ttl.
Arguments: the LV2 bundle, the program's label, Ardour's values file."""
import re
import sys

bundle, label, values_file = sys.argv[1:4]

with open(f"{bundle}/dsp.ttl", encoding="utf-8") as f:
    dsp = f.read()
names = {}
for block in dsp.split("] , ["):
    symbol = re.search(r'lv2:symbol "([^"]+)"', block)
    name = re.search(r'lv2:name "([^"]+)"', block)
    if symbol and name:
        names[name.group(1)] = symbol.group(1)

with open(f"{bundle}/manifest.ttl", encoding="utf-8") as f:
    manifest = f.read()
preset = None
for statement in manifest.split(" .\n"):
    if f'rdfs:label "{label}"' in statement and "pset:Preset" in statement:
        preset = dict(re.findall(r'lv2:symbol "([^"]+)" ; pset:value (-?[0-9.]+)', statement))
if not preset:
    sys.exit(f"the bundle has no preset \"{label}\" with port values")

bad = False
seen = 0
with open(values_file, encoding="utf-8") as f:
    for line in f:
        fields = line.rstrip("\n").split("\t")
        symbol = names.get(fields[0], fields[0])
        if symbol is None or symbol not in preset:
            continue
        seen += 1
        shown, expected = float(fields[1]), float(preset[symbol])
        if abs(shown - expected) > 1e-4 * max(1.0, abs(expected)):
            print(f"after the program, Ardour shows {fields[0]} = {shown}, the plug-in {expected}")
            bad = True
if seen < len(preset):
    print(f"only {seen} of the program's {len(preset)} values are among Ardour's controls")
    bad = True
sys.exit(1 if bad else 0)
