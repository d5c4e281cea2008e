#!/usr/bin/env python3
"""Checks that no two source files under src/ call each other, directly or around a longer circle.

Reads a build's compile_commands.json (argument 1; argument 2 is the source tree, default ".") and
the object file of each source under src/ that the build made. File A uses file B when A's object
needs a symbol (a function, a variable, a vtable, a type's info) that B's object defines; symbols
every user defines for itself (inline functions, templates: weak ones) say nothing about where the
code lives and are left out. A circle is a strongly connected set of files: each reaches each other
one through uses. Such a set is one piece of code spread over several files, or two pieces that
lean on each other; either way the fix is to move a function to the file whose callers use it, or
to split out a helper both sides call. Only sources under src/ count: what the build generates (Qt's
meta-object code among it) is left out, so emitting a signal is no call.

Prints each circle with the uses that close it. The uses in KNOWN are circles that were there when
this check came and are yet to be taken apart; any other use inside a circle fails the check. A
known use that is gone is named so it can leave the list.
"""
import collections
import json
import pathlib
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# Uses (file → file it calls) inside circles that are yet to be taken apart. Remove an entry once
# its circle is gone; never add one for new code.
KNOWN = set([
])

# Symbol types (nm -P) that define a symbol for this object alone: code, data, read-only data,
# uninitialised data, small data, common. Weak and unique ones are usually defined by every user
# (inline functions, templates), but a class's vtable and type info are weak too and live only in
# the file of its first non-inline member function: a weak symbol one file alone defines is that
# file's.
STRONG = set("TDBRGSC")
WEAK = set("WVu")
UNDEFINED = set("U")


def object_file(entry):
    if "output" in entry:
        return entry["output"]
    words = entry.get("arguments") or shlex.split(entry["command"])
    return words[words.index("-o") + 1]


def symbols(objects):
    """(defined strongly, defined weakly, undefined) mangled names of each object, by path."""
    result = {obj: (set(), set(), set()) for obj in objects}
    out = subprocess.run(["nm", "-P", "-A", *objects], capture_output=True, text=True, check=True)
    for line in out.stdout.splitlines():
        head, _, rest = line.rpartition(": ")
        fields = rest.split()
        if not head or len(fields) < 2 or head not in result:
            continue
        name, kind = fields[0], fields[1]
        if kind in STRONG:
            result[head][0].add(name)
        elif kind in WEAK:
            result[head][1].add(name)
        elif kind in UNDEFINED:
            result[head][2].add(name)
    return result


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    return out.stdout.splitlines() if out.returncode == 0 else list(names)


def strongly_connected(nodes, edges):
    """Tarjan's components, iteratively; only those of two files or more."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(sorted(edges[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter
                    counter += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(edges[succ]))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return sorted(found)


def path_back(edges, members, start, goal):
    """The shortest chain of uses from start to goal inside one circle."""
    previous = {start: None}
    queue = collections.deque([start])
    while queue:
        node = queue.popleft()
        if node == goal:
            break
        for succ in sorted(edges[node]):
            if succ in members and succ not in previous:
                previous[succ] = node
                queue.append(succ)
    chain, node = [], goal
    while node is not None:
        chain.append(node)
        node = previous[node]
    return list(reversed(chain))


def main():
    commands = pathlib.Path(sys.argv[1])
    root = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else ".").resolve()
    src = root / "src"

    objects_of = collections.defaultdict(list)
    missing = 0
    for entry in json.loads(commands.read_text(encoding="utf-8")):
        source = pathlib.Path(entry["directory"], entry["file"]).resolve()
        if src not in source.parents:
            continue
        output = pathlib.Path(entry["directory"], object_file(entry)).resolve()
        if output.is_file():
            objects_of[source.relative_to(root).as_posix()].append(str(output))
        else:
            missing += 1
    if not objects_of:
        print("no object files of src/: build first")
        return 1

    all_objects = sorted(obj for objs in objects_of.values() for obj in objs)
    batches = [all_objects[i:i + 64] for i in range(0, len(all_objects), 64)]
    per_object = {}
    with ThreadPoolExecutor(max_workers=4) as pool:
        for part in pool.map(symbols, batches):
            per_object.update(part)

    strong, weak, used = {}, {}, {}
    for source, objs in objects_of.items():
        strong[source] = set().union(*(per_object[o][0] for o in objs))
        weak[source] = set().union(*(per_object[o][1] for o in objs))
        needed = set().union(*(per_object[o][2] for o in objs))
        used[source] = needed - strong[source] - weak[source]
    definers = collections.defaultdict(set)
    for source, names in strong.items():
        for name in names:
            definers[name].add(source)
    weak_definers = collections.defaultdict(set)
    for source, names in weak.items():
        for name in names:
            if name not in definers:
                weak_definers[name].add(source)
    for name, sources in weak_definers.items():
        if len(sources) == 1:
            definers[name] = sources

    edges = {source: set() for source in objects_of}
    why = collections.defaultdict(list)
    for source, names in used.items():
        for name in sorted(names):
            # A symbol two files define strongly is a linker's matter, not a use of either.
            if len(definers.get(name, ())) == 1:
                (target,) = definers[name]
                edges[source].add(target)
                why[(source, target)].append(name)

    circles = strongly_connected(sorted(edges), edges)
    inside = set()
    for members in circles:
        member_set = set(members)
        for a in members:
            inside.update((a, b) for b in edges[a] if b in member_set)

    new = sorted(inside - KNOWN)
    gone = sorted(KNOWN - inside)
    pairs = sorted((a, b) for a, b in inside if a < b and (b, a) in inside)

    for members in circles:
        member_set = set(members)
        print(f"circle of {len(members)} files:")
        for a in members:
            for b in sorted(edges[a] & member_set):
                mark = "" if (a, b) in KNOWN else "  NEW"
                example = demangle(why[(a, b)][:2])
                more = len(why[(a, b)]) - len(example)
                print(f"  {a} -> {b}{mark}: {'; '.join(example)}" + (f" (+{more})" if more else ""))
    for a, b in new:
        members = next(set(c) for c in circles if a in c)
        chain = path_back(edges, members, b, a)
        print(f"new use inside a circle: {a} -> {' -> '.join(chain)}")
    for a, b in gone:
        print(f"no longer in a circle, remove from KNOWN: {a} -> {b}")
    if missing:
        print(f"({missing} sources of src/ not built yet were left out)")
    print(f"{len(objects_of)} files, {sum(len(e) for e in edges.values())} uses between them; "
          f"{len(circles)} circles over {sum(len(c) for c in circles)} files, {len(pairs)} pairs "
          f"that call each other, {len(inside)} uses inside circles ({len(new)} new)")
    return 1 if new else 0


if __name__ == "__main__":
    sys.exit(main())
