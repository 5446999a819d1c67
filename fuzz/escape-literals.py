#!/usr/bin/env python3
"""The fuzz build's copy of the tree, for clang, which has no -fexec-charset.

    escape-literals.py copy SOURCE_ROOT COPY_ROOT
        Copies the tree (without build/ and .git/) and writes every narrow string literal that holds a non-ASCII
        character with the GBK bytes g++ would give it, as \\xNN escapes. Prints the files it changed.
    escape-literals.py verify COMPILE_COMMANDS SOURCE_ROOT COPY_ROOT FILE...
        Compiles each changed file (and every source that includes a changed header) from both trees with the
        g++ build's own command, without debug information, and fails unless the objects are byte for byte the
        same. A compile found the same is not done again while its command, the compiler and the text of the
        source and of every project file it includes stay as they were, in both trees (the record of those is
        literals-verified.txt beside the copy).

The bytes come from the system's iconv, the converter g++ itself uses for -fexec-charset=GBK.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIP_DIRS = {"build", ".git"}
PREFIX_CHARS = set("uUL8R")


def to_gbk(text):
    done = subprocess.run(["iconv", "-f", "UTF-8", "-t", "GBK"], input=text.encode("utf-8"), capture_output=True)
    if done.returncode != 0:
        raise ValueError("iconv cannot write %r in GBK" % text)
    return done.stdout


def literal_prefix(src, quote):
    """The identifier characters right before a quote (u8, u, U, L, R and their combinations)."""
    i = quote
    while i > 0 and (src[i - 1].isalnum() or src[i - 1] == "_"):
        i -= 1
    return src[i:quote]


def escape_body(body, where):
    """A narrow literal's body with its non-ASCII characters as GBK escapes."""
    out = []
    i = 0
    after_hex = False
    while i < len(body):
        c = body[i]
        if c == "\\":
            # An escape of the source is kept as it stands; a \\x one swallows the hex digits after it.
            j = i + 2
            if i + 1 < len(body) and body[i + 1] == "x":
                while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                    j += 1
            out.append(body[i:j])
            after_hex = False
            i = j
            continue
        if ord(c) < 0x80:
            if after_hex and c in "0123456789abcdefABCDEF":
                out.append('" "')  # end the escape before a hex digit of the text
            out.append(c)
            after_hex = False
            i += 1
            continue
        j = i
        while j < len(body) and ord(body[j]) >= 0x80:
            j += 1
        try:
            out.append("".join("\\x%02X" % b for b in to_gbk(body[i:j])))
        except ValueError as e:
            sys.exit("%s: %s" % (where, e))
        after_hex = True
        i = j
    return "".join(out)


def escape_source(src, where):
    """The text with its narrow literals escaped, or None when nothing changed."""
    out = []
    i = 0
    n = len(src)
    changed = False
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
            out.append(src[i:j])
            i = j
            continue
        if src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(src[i:j])
            i = j
            continue
        if c == '"':
            prefix = literal_prefix(src, i)
            if "R" in prefix and set(prefix) <= PREFIX_CHARS:
                m = re.match(r'"([^(\s]*)\(', src[i:])
                end = src.find(")" + m.group(1) + '"', i)
                body = src[i:end]
                if "u" not in prefix and "U" not in prefix and "L" not in prefix and any(ord(x) >= 0x80 for x in body):
                    sys.exit("%s: a raw narrow literal holds non-ASCII text; write it as an ordinary literal" % where)
                j = end + len(m.group(1)) + 2
                out.append(src[i:j])
                i = j
                continue
            j = i + 1
            while j < n and src[j] != '"':
                j += 2 if src[j] == "\\" else 1
            body = src[i + 1 : j]
            wide = set(prefix) <= PREFIX_CHARS and prefix != ""
            if not wide and any(ord(x) >= 0x80 for x in body):
                out.append('"' + escape_body(body, where) + '"')
                changed = True
            else:
                out.append(src[i : j + 1])
            i = j + 1
            continue
        if c == "'":
            prefix = literal_prefix(src, i)
            if prefix and not (set(prefix) <= PREFIX_CHARS):
                out.append(c)  # a digit separator
                i += 1
                continue
            j = i + 1
            while j < n and src[j] != "'":
                j += 2 if src[j] == "\\" else 1
            body = src[i + 1 : j]
            if not prefix and any(ord(x) >= 0x80 for x in body):
                sys.exit("%s: a narrow character literal holds non-ASCII text" % where)
            out.append(src[i : j + 1])
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out) if changed else None


def write_if_new(path, text):
    """Writes the file unless it holds the text already: an unchanged file keeps its time, so the build of the
    copy stays incremental."""
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def copy_tree(root, copy):
    changed = []
    kept = set()
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if not (rel == "." and d in SKIP_DIRS)]
        os.makedirs(os.path.join(copy, rel), exist_ok=True)
        for name in files:
            src_path = os.path.join(folder, name)
            dst_path = os.path.join(copy, rel, name)
            kept.add(os.path.normpath(dst_path))
            if name.endswith((".cpp", ".h")):
                with open(src_path, encoding="utf-8") as f:
                    text = f.read()
                escaped = escape_source(text, os.path.join(rel, name))
                if escaped is not None:
                    write_if_new(dst_path, escaped)
                    changed.append(os.path.normpath(os.path.join(rel, name)))
                    continue
            if os.path.islink(dst_path) or not os.path.isfile(dst_path) or \
                    os.stat(src_path).st_mtime_ns != os.stat(dst_path).st_mtime_ns or \
                    os.path.getsize(src_path) != os.path.getsize(dst_path):
                shutil.copy2(src_path, dst_path)
    # What the source no longer has goes from the copy too.
    marker = os.path.normpath(os.path.join(copy, ".literals-escaped"))
    for folder, dirs, files in os.walk(copy, topdown=False):
        for name in files:
            path = os.path.normpath(os.path.join(folder, name))
            if path not in kept and path != marker:
                os.remove(path)
        if folder != copy and not os.listdir(folder):
            os.rmdir(folder)
    with open(marker, "w") as f:
        f.write("\n".join(changed) + "\n")
    return changed


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def includes_closure(root, path, cache):
    """Every project file a source includes, directly or not."""
    if path in cache:
        return cache[path]
    cache[path] = set()
    full = os.path.join(root, path)
    if not os.path.exists(full):
        return cache[path]
    with open(full, encoding="utf-8") as f:
        found = set(INCLUDE.findall(f.read()))
    result = set()
    for inc in found:
        if os.path.exists(os.path.join(root, inc)):
            result.add(inc)
            result |= includes_closure(root, inc, cache)
    cache[path] = result
    return result


def compare(entry, root, copy, tmp, rel):
    """Compiles one source from both trees; None when the objects are the same, else what differs."""
    # The command as the shell would split it: a define of a quoted path stays one word.
    args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    objects = []
    for tree, tag in ((root, "a"), (copy, "b")):
        out = os.path.join(tmp, "%s.%s.o" % (rel.replace(os.sep, "_"), tag))
        cmd = []
        skip = False
        for a in args:
            if skip:
                skip = False
                continue
            if a == "-o":
                skip = True
                continue
            if a.startswith("-g") or a.startswith("-fsanitize") or a.startswith("-fno-sanitize"):
                continue
            # Paths of defines are data (the program folder, a manifest), the same for both compiles.
            cmd.append(a if a.startswith("-D") else a.replace(root, tree))
        cmd = [cmd[0], "-g0", "-fmacro-prefix-map=%s=." % tree] + cmd[1:] + ["-o", out]
        # __DATE__ and __TIME__ must not differ between the two compiles.
        env = dict(os.environ, SOURCE_DATE_EPOCH="0")
        done = subprocess.run(cmd, cwd=entry["directory"], capture_output=True, text=True, env=env)
        if done.returncode != 0:
            return "cannot compile %s from %s:\n%s" % (rel, tree, done.stderr)
        with open(out, "rb") as f:
            objects.append(f.read())
        os.remove(out)
    if objects[0] != objects[1]:
        return "%s: the escaped copy compiles to other bytes than the source" % rel
    return None


def verify(commands_file, root, copy, changed):
    root = os.path.realpath(root)
    copy = os.path.realpath(copy)
    changed = set(changed)
    with open(commands_file) as f:
        commands = json.load(f)
    cache = {}
    todo = []
    for entry in commands:
        source = os.path.realpath(entry["file"])
        if not source.startswith(root + os.sep):
            continue
        rel = os.path.relpath(source, root)
        # The fuzz build compiles neither the tests nor the benchmarks.
        if rel.split(os.sep)[0] in ("build", "tests", "bench"):
            continue
        if rel not in changed and not (includes_closure(root, rel, cache) & changed):
            continue
        todo.append((entry, rel))
    # What was found the same before and has not changed since is not compiled again.
    record = os.path.join(os.path.dirname(copy), "literals-verified.txt")
    try:
        with open(record) as f:
            verified = set(f.read().split())
    except OSError:
        verified = set()
    compilers = {}
    keyed = [(entry, rel, unit_key(entry, root, copy, rel, includes_closure(root, rel, cache), compilers))
             for entry, rel in todo]
    left = [t for t in keyed if t[2] not in verified]
    # A merge can change a header most sources include: the compiles run VESK_JOBS at a time.
    jobs = int(os.environ.get("VESK_JOBS") or os.cpu_count() or 1)
    with tempfile.TemporaryDirectory() as tmp:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
            results = list(pool.map(lambda t: compare(t[0], root, copy, tmp, t[1]), left))
    faults = [f for f in results if f]
    # Only the compiles found the same are kept; the record holds what the tree has now.
    now = {t[2] for t in keyed}
    same = {t[2] for t, f in zip(left, results) if not f}
    with open(record + ".new", "w") as f:
        f.write("\n".join(sorted((verified & now) | same)) + "\n")
    os.replace(record + ".new", record)
    if faults:
        sys.exit("\n".join(faults))
    print("escaped literals: %d files changed, %d objects compared, all the same (%d as before)" %
          (len(changed), len(left), len(keyed) - len(left)))


def unit_key(entry, root, copy, rel, includes, compilers):
    """What a compile's result depends on: the compiler, the command and the project files of both trees."""
    args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    if args[0] not in compilers:
        done = subprocess.run([args[0], "--version"], capture_output=True)
        compilers[args[0]] = done.stdout
    h = hashlib.sha256(compilers[args[0]])
    h.update(json.dumps([entry.get("directory"), args]).encode())
    for path in [rel] + sorted(includes):
        for tree in (root, copy):
            h.update(b"\0" + path.encode() + b"\0")
            try:
                with open(os.path.join(tree, path), "rb") as f:
                    h.update(f.read())
            except OSError:
                h.update(b"missing")
    return h.hexdigest()


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "copy":
        for path in copy_tree(sys.argv[2], sys.argv[3]):
            print(path)
    elif len(sys.argv) >= 5 and sys.argv[1] == "verify":
        verify(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
