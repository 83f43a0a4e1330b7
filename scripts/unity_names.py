#!/usr/bin/env python3
"""The file-local names (anonymous namespace, static, namespace-scope constants) that two files of
one unity batch share, read from the batches CMake wrote into BUILD_DIR.
usage: unity_names.py BUILD_DIR [SOURCE_DIR]   or   unity_names.py --file FILE..."""
import re, sys, glob, os, collections

def strip(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i); i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2); i = n if j < 0 else j + 2; out.append(' ')
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if m:
                end = text.find(')' + m.group(1) + '"', i)
                i = end + len(m.group(1)) + 2; out.append('""')
            else:
                out.append(c); i += 1
        elif c == '"' or (c == "'" and not (i > 0 and (text[i-1].isalnum()))):
            q = c; j = i + 1
            while j < n and text[j] != q:
                j += 2 if text[j] == '\\' else 1
            i = j + 1; out.append('""')
        elif c == '#' and (i == 0 or text[:i].rstrip(' \t').endswith('\n') or text[:i].strip() == ''):
            # preprocessor line (with continuations)
            j = i
            while True:
                k = text.find('\n', j)
                if k < 0: j = n; break
                if text[k-1] == '\\': j = k + 1; continue
                j = k; break
            i = j
        else:
            out.append(c); i += 1
    return ''.join(out)

TOK = re.compile(r'[A-Za-z_]\w*|::|->|\d[\w.]*|\S')
KW = {'const','constexpr','static','inline','template','typename','class','struct','enum','union',
      'using','unsigned','signed','long','short','int','double','float','char','bool','void','auto',
      'std','size_t','explicit','noexcept','operator','return','namespace','extern','thread_local',
      'final','override','volatile','mutable','decltype','sizeof','alignas','consteval','constinit','requires','concept'}

def decl_name(toks, local_ctx):
    """toks: one namespace-scope declaration. Returns (name, kind) if file-local."""
    if not toks: return None
    t = list(toks)
    # drop template<...> prefix
    while t and t[0] == 'template':
        depth = 0; k = 1
        while k < len(t):
            if t[k] == '<': depth += 1
            elif t[k] == '>': depth -= 1
            elif t[k] == '>>': depth -= 2
            if depth <= 0 and k > 1: break
            k += 1
        t = t[k+1:]
    if not t: return None
    is_static = 'static' in t[:3]
    is_const = any(x in ('const', 'constexpr') for x in t[:4]) and 'extern' not in t[:3]
    if t[0] in ('struct', 'class', 'union', 'enum'):
        k = 1
        if k < len(t) and t[k] in ('class', 'struct'): k += 1
        if k < len(t) and re.match(r'[A-Za-z_]', t[k]):
            return (t[k], 'type') if local_ctx else None
        return None
    if t[0] == 'using':
        if len(t) > 2 and t[2] == '=' and local_ctx: return (t[1], 'alias')
        return None
    if t[0] in ('namespace', 'extern', 'friend', 'typedef', 'static_assert'): return None
    # function: first '(' not inside <>, before any '='
    depth = 0
    for k, x in enumerate(t):
        if x == '<': depth += 1
        elif x == '>' and depth: depth -= 1
        elif x == '=' and depth == 0: break
        elif x == '(' and depth == 0:
            if k and re.match(r'[A-Za-z_]', t[k-1]) and t[k-1] not in KW:
                if k >= 2 and t[k-2] == '::': return None  # out-of-line member definition
                if local_ctx or is_static: return (t[k-1], 'func')
            return None
    # variable
    for k, x in enumerate(t):
        if x in ('=', '{', '[', ';') and k and re.match(r'[A-Za-z_]', t[k-1]):
            if local_ctx or is_static or is_const: return (t[k-1], 'var')
            return None
    if re.match(r'[A-Za-z_]', t[-1]) and (local_ctx or is_static or is_const) and t[-1] not in KW:
        return (t[-1], 'var')
    return None

def locals_of(path):
    toks = TOK.findall(strip(open(path, errors='replace').read()))
    stack = []  # entries: 'anon', 'ns', 'other'
    names = []
    cur = []
    i = 0
    def at_ns(): return all(s in ('anon', 'ns') for s in stack)
    def local(): return 'anon' in stack
    while i < len(toks):
        x = toks[i]
        if x == '{':
            if at_ns():
                if cur and cur[0] == 'namespace':
                    stack.append('anon' if len(cur) == 1 else 'ns'); cur = []; i += 1; continue
                if cur[:2] == ['extern', '""']:
                    stack.append('ns'); cur = []; i += 1; continue
                r = decl_name(cur, local())
                if r: names.append(r)
                # skip the balanced body
                depth = 1; i += 1
                while i < len(toks) and depth:
                    if toks[i] == '{': depth += 1
                    elif toks[i] == '}': depth -= 1
                    i += 1
                # a variable's brace initialiser or a class body ends with ';' which we consume next
                is_fn_body = r is not None and r[1] == 'func'
                cur = [] if (is_fn_body or (r is None and '(' in cur)) else ['__after_brace__']
                continue
            stack.append('other'); i += 1; continue
        if x == '}':
            if stack: stack.pop()
            cur = []; i += 1; continue
        if x == ';':
            if at_ns() and cur and cur != ['__after_brace__']:
                r = decl_name([c for c in cur if c != '__after_brace__'], local())
                if r and cur[0] != '__after_brace__': names.append(r)
            cur = []; i += 1; continue
        if at_ns():
            if cur == ['__after_brace__']: cur = []
            cur.append(x)
        i += 1
    return names

def main():
    build = sys.argv[1]
    root = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..")
    shared = 0
    for uf in sorted(glob.glob(os.path.join(build, 'CMakeFiles', '*.dir', 'Unity', 'unity_*_cxx.cxx'))):
        files = re.findall(r'#include "([^"]+)"', open(uf).read())
        files = [f for f in files if not f.endswith('.h') and 'cmake_pch' not in f]
        where = collections.defaultdict(list)
        for f in files:
            seen = {}
            for name, kind in locals_of(f):
                seen.setdefault(name, kind)
            for name, kind in seen.items():
                where[name].append((os.path.relpath(f, root), kind))
        for name, fs in sorted(where.items()):
            if len(fs) > 1 and not re.fullmatch(r'[A-Z_]+', name):
                shared += 1
                print(f'{os.path.relpath(uf, build)}: {name}: ' + ', '.join(f'{f}({k})' for f, k in fs))
    print(f'{shared} shared names', file=sys.stderr)

if __name__ == '__main__':
    if sys.argv[1] == '--file':
        for f in sys.argv[2:]:
            print(f, sorted(set(locals_of(f))))
    else:
        main()
