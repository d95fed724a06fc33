#!/usr/bin/env python3
"""Turns the per-language text files into the compiled translation table.

  generate_table.py --getters getters.txt --out-dir DIR en.json de.json ...

The first file must be English, the master list. Writes into DIR:
  translation_table_data.cpp     every key and text as one UTF-16 blob plus offsets
  app_localizations_getters.inc  one TELLUMO_L10N_GETTER(name, key, index) line per getter

Fails (exit status 1) on anything that would make the table lie: a file that is not a
JSON object of strings, a key given twice, a non-English key that English lacks or that
is out of the English order, a getter key that is no English key.
"""
import argparse
import json
import os
import re
import sys

CPP_KEYWORDS = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
    "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
    "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
    "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
    "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
    "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
    "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
    # Qt's keyword macros and the class's own members.
    "signals", "slots", "emit", "foreach", "forever", "tr", "of", "locale", "english",
}
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
MISSING = 0xFFFFFFFF


class TableError(Exception):
    pass


def reject_duplicates(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise TableError(f"key {key!r} given twice")
        seen[key] = value
    return seen


def load_language(path):
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f, object_pairs_hook=reject_duplicates)
    except (OSError, ValueError) as e:
        raise TableError(f"{path}: {e}") from e
    if not isinstance(data, dict):
        raise TableError(f"{path}: not a JSON object")
    for key, text in data.items():
        if not key:
            raise TableError(f"{path}: empty key")
        if not isinstance(text, str):
            raise TableError(f"{path}: text of {key!r} is not a string")
    return data


def getter_name(key):
    if not IDENTIFIER.match(key):
        raise TableError(f"getter key {key!r} is no identifier")
    # A key that collides with a C++ keyword or a member gets a trailing underscore.
    return key + "_" if key in CPP_KEYWORDS else key


def utf16_units(text):
    return len(text.encode("utf-16-le")) // 2


def cpp_literal(text):
    # Only ASCII in the generated source: everything else as universal character names.
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "?":
            out.append("\\?")
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code < 0x20 or code == 0x7F:
            out.append(f"\\x{code:02x}\" u\"")  # end the literal so no hex digit follows
        elif code <= 0xFFFF:
            out.append(f"\\u{code:04x}")
        else:
            out.append(f"\\U{code:08x}")
    return 'u"' + "".join(out) + '"'


class Blob:
    """All texts back to back; equal texts share one copy."""

    def __init__(self):
        self.chunks = []
        self.size = 0
        self.offsets = {}

    def add(self, text):
        if text in self.offsets:
            return self.offsets[text], utf16_units(text)
        offset = self.size
        self.offsets[text] = offset
        self.chunks.append(text)
        self.size += utf16_units(text)
        return offset, utf16_units(text)


def build(getters_path, paths):
    if not paths:
        raise TableError("no language files")
    codes = [os.path.splitext(os.path.basename(p))[0] for p in paths]
    if codes[0] != "en":
        raise TableError("the first language file must be en.json")
    if len(set(codes)) != len(codes):
        raise TableError("a language is given twice")
    languages = [load_language(p) for p in paths]
    english = languages[0]
    keys = list(english)
    index = {key: i for i, key in enumerate(keys)}

    for code, texts in zip(codes[1:], languages[1:]):
        last = -1
        for key in texts:
            if key not in index:
                raise TableError(f"{code}.json: key {key!r} is not an English key")
            if index[key] < last:
                raise TableError(f"{code}.json: key {key!r} is out of the English order")
            last = index[key]

    with open(getters_path, encoding="utf-8") as f:
        getter_keys = [line.strip() for line in f if line.strip()]
    if len(set(getter_keys)) != len(getter_keys):
        raise TableError("a getter key is listed twice")
    for key in getter_keys:
        if key not in index:
            raise TableError(f"getter key {key!r} is not an English key")

    blob = Blob()
    key_spans = [blob.add(key) for key in keys]
    text_spans = []
    for texts in languages:
        text_spans.append([blob.add(texts[k]) if k in texts else (MISSING, 0) for k in keys])
    getters = [(getter_name(k), k, index[k]) for k in getter_keys]
    return codes, keys, key_spans, text_spans, blob, getters


def write_if_changed(path, content):
    # An unchanged output keeps its time stamp, so nothing that includes it rebuilds.
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def render_data(codes, keys, key_spans, text_spans, blob):
    lines = [
        "// Generated by app/l10n/generate_table.py; edit the JSON files instead.",
        '#include "shared/l10n/translation_table_data.h"',
        "",
        "namespace tellumo::app::l10n_data {",
        "",
        f"const int kKeyCount = {len(keys)};",
        f"const int kLanguageCount = {len(codes)};",
        "const char16_t* const kLanguageCodes[] = {"
        + ", ".join(cpp_literal(c) for c in codes) + "};",
        "",
        "const char16_t kBlob[] =",
    ]
    for chunk in blob.chunks:
        lines.append("    " + cpp_literal(chunk))
    if not blob.chunks:
        lines.append('    u""')
    lines[-1] += ";"
    lines.append("")
    lines.append("const TextSpan kKeys[] = {")
    lines.extend(f"    {{{o}u, {n}u}}," for o, n in key_spans)
    lines.append("};")
    lines.append("")
    lines.append("const TextSpan kTexts[] = {")
    for code, spans in zip(codes, text_spans):
        lines.append(f"    // {code}")
        lines.extend(f"    {{{o:#x}u, {n}u}}," for o, n in spans)
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace tellumo::app::l10n_data")
    return "\n".join(lines) + "\n"


def render_getters(getters):
    lines = ["// Generated by app/l10n/generate_table.py: TELLUMO_L10N_GETTER(name, key, key index)."]
    lines.extend(f'TELLUMO_L10N_GETTER({name}, u"{key}", {i})' for name, key, i in getters)
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--getters", required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("languages", nargs="+")
    args = parser.parse_args(argv)
    try:
        codes, keys, key_spans, text_spans, blob, getters = build(args.getters, args.languages)
    except (TableError, OSError) as e:
        print(f"generate_table.py: {e}", file=sys.stderr)
        return 1
    os.makedirs(args.out_dir, exist_ok=True)
    write_if_changed(os.path.join(args.out_dir, "translation_table_data.cpp"),
                     render_data(codes, keys, key_spans, text_spans, blob))
    write_if_changed(os.path.join(args.out_dir, "app_localizations_getters.inc"),
                     render_getters(getters))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
