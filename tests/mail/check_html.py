#!/usr/bin/python3
"""Parses each page given with html5lib (an HTML5 parser) and checks that
the parse had no error and that every element and attribute of the tree is
on the allowlist of mail pages. Prints one line per problem; exits 1 if any.

    /usr/bin/python3 tests/mail/check_html.py [--fragment] PAGE...

With --fragment each file is a fragment: it is parsed inside a page of its
own, its style sheets must be inside a <div class="qrvl-mail"> and every
selector of them must start with that wrapper, so that no rule reaches
outside it.
No style may position a box fixed or sticky.
"""
import re
import sys

import html5lib

ELEMENTS = set("""a abbr acronym address article aside b bdi bdo big blockquote br caption center cite code col
colgroup dd del dfn div dl dt em figcaption figure font footer h1 h2 h3 h4 h5 h6 header hr i img ins kbd li main
mark nav ol p pre q s samp section small span strike strong style sub sup table tbody td tfoot th thead time tr tt
u ul var wbr html head body meta""".split())
ATTRIBUTES = set("""abbr align alt bgcolor border cellpadding cellspacing class clear color cols colspan datetime
dir face headers height hspace lang noshade nowrap reversed rowspan scope size span start style summary title type
valign value vspace width""".split())
LINK_SCHEMES = ("http:", "https:", "mailto:", "tel:")
FORBIDDEN_CSS = ("url(", "src(", "progid:", "expression", "behavior", "binding", "javascript:", "@import", "\\")
QUOTED = re.compile(r"\"[^\"]*\"|'[^']*'")
AT_RULE = re.compile(r"@([a-z-]*)")


def at_rules(css):
    """The at-rules of a style sheet (lowercase), quoted strings left out."""
    return AT_RULE.findall(QUOTED.sub("", css.lower()))


SCOPE = ".qrvl-mail"
FIXED = re.compile(r"position\s*:\s*[^;]*(fixed|sticky)")


def selectors(css):
    """The selectors of the rules of a style sheet as the sanitiser writes it
    (one rule a line, @media blocks opened and closed on lines of their own)."""
    found = []
    for line in css.splitlines():
        line = line.strip()
        if not line or line == "}" or line.startswith("@media"):
            continue
        selector = line.split("{", 1)[0]
        depth, start = 0, 0
        for i, c in enumerate(selector + ","):
            if c in "([":
                depth += 1
            elif c in ")]":
                depth -= 1
            elif c == "," and depth == 0:
                found.append(selector[start:i].strip())
                start = i + 1
    return found


def check_fragment(tree, problems):
    inside = set()
    for wrapper in tree.iter("div"):
        if wrapper.get("class") == SCOPE[1:]:
            inside.update(id(el) for el in wrapper.iter("style"))
    for el in tree.iter("style"):
        if id(el) not in inside:
            problems.append("style sheet outside the wrapper")
        for selector in selectors(el.text or ""):
            if selector != SCOPE and not selector.startswith(SCOPE + " "):
                problems.append("selector outside the wrapper: %r" % selector)


def check(path, fragment=False):
    problems = []
    with open(path, "rb") as f:
        data = f.read()
    if fragment:
        data = b'<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>' + data + b"</body></html>"
    parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
    tree = parser.parse(data, transport_encoding="utf-8")
    for pos, code, params in parser.errors:
        problems.append("parse error %s %s at %s" % (code, params, pos))
    for el in tree.iter():
        tag = el.tag if isinstance(el.tag, str) else "#comment"
        if tag == "#comment" or tag.startswith("{"):
            problems.append("element %s" % tag)
            continue
        if tag not in ELEMENTS:
            problems.append("element <%s>" % tag)
        for name, value in el.attrib.items():
            low = value.lower()
            if tag == "meta":
                if name != "charset" or low != "utf-8":
                    problems.append("meta %s=%r" % (name, value))
            elif name == "href" and tag == "a":
                if not low.strip().startswith(LINK_SCHEMES):
                    problems.append("link %r" % value)
            elif name == "src" and tag == "img":
                if not low.startswith(("cid:", "http:", "https:")):
                    problems.append("image %r" % value)
            elif name not in ATTRIBUTES:
                problems.append("attribute %s on <%s>" % (name, tag))
            if name == "style" and (any(bad in low for bad in FORBIDDEN_CSS) or FIXED.search(low)):
                problems.append("style %r" % value)
        if tag == "style":
            low = (el.text or "").lower()
            if any(bad in low for bad in FORBIDDEN_CSS) or any(rule != "media" for rule in at_rules(low)):
                problems.append("style sheet %r" % el.text)
            if FIXED.search(low):
                problems.append("fixed box in %r" % el.text)
    if fragment:
        check_fragment(tree, problems)
    return problems


def main():
    bad = 0
    fragment = len(sys.argv) > 1 and sys.argv[1] == "--fragment"
    paths = sys.argv[2:] if fragment else sys.argv[1:]
    for path in paths:
        for p in check(path, fragment):
            print("%s: %s" % (path, p))
            bad += 1
    print("checked %d pages, %d problems" % (len(paths), bad))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
