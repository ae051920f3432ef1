#!/usr/bin/env python3
"""The include graph of the product's files, by room.

Prints how often each room includes another, every include that climbs back
up a layer, and every circle of modules (a module is a .h with its .cpp).
The rooms' order, lower to higher, is the README's; ORDER="a b c ..." in the
environment tries another. Run from anywhere inside the repository.
"""
import collections
import os
import re
import subprocess
import sys

order = os.environ.get('ORDER', 'support platform sysop host serial term door input widgets kit app').split()
rank = {room: i for i, room in enumerate(order)}
top = subprocess.check_output(['git', 'rev-parse', '--show-toplevel'], text=True).strip()
os.chdir(top)
files = [f for f in subprocess.check_output(['git', 'ls-files'], text=True).split()
         if f.split('/')[0] in rank and re.search(r'\.(h|cpp)$', f)]
include = re.compile(r'\s*#\s*include\s+"([^"]+)"')

edges = collections.defaultdict(set)
climbs = []
between = collections.Counter()
for f in files:
    room, stem = f.split('/')[0], f.rsplit('.', 1)[0]
    with open(f, encoding='utf-8', errors='replace') as text:
        for line in text:
            m = include.match(line)
            if not m or m.group(1).split('/')[0] not in rank:
                continue
            target = m.group(1)
            to = target.split('/')[0]
            if target.rsplit('.', 1)[0] != stem:
                edges[stem].add(target.rsplit('.', 1)[0])
            if to != room:
                between[(room, to)] += 1
            if rank[to] > rank[room]:
                climbs.append((f, target))

print('includes between rooms:')
for (a, b), n in sorted(between.items(), key=lambda kv: (rank[kv[0][0]], rank[kv[0][1]])):
    print(f'  {a} -> {b}: {n}')
print(f'includes that climb back up a layer: {len(climbs)}')
for f, target in climbs:
    print(f'  {f} -> {target}')

# Circles: the strongly connected parts of the module graph (Tarjan).
sys.setrecursionlimit(100000)
index, low, stack, on_stack, circles = {}, {}, [], set(), []


def visit(v):
    index[v] = low[v] = len(index)
    stack.append(v)
    on_stack.add(v)
    for w in edges.get(v, ()):
        if w not in index:
            visit(w)
            low[v] = min(low[v], low[w])
        elif w in on_stack:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        part = []
        while True:
            w = stack.pop()
            on_stack.discard(w)
            part.append(w)
            if w == v:
                break
        if len(part) > 1:
            circles.append(sorted(part))


for v in sorted(set(edges) | {w for ws in edges.values() for w in ws}):
    if v not in index:
        visit(v)
print(f'circles of modules: {len(circles)}')
for part in circles:
    print('  ' + ' '.join(part))
