#!/usr/bin/env python3
"""Prints the readable text of HTML files: one paragraph per line, scripts,
styles and navigation left out. Used to turn Debian's HTML manuals into a
plain-text corpus."""
import html.parser
import sys

SKIP = {"script", "style", "head", "nav", "header", "footer"}
BLOCK = {"p", "div", "li", "dd", "dt", "h1", "h2", "h3", "h4", "h5", "h6",
         "pre", "tr", "br", "section", "blockquote", "table", "title"}


class Text(html.parser.HTMLParser):
    def __init__(self, out):
        super().__init__(convert_charrefs=True)
        self.out = out
        self.skip = 0
        self.line = []

    def flush(self):
        text = " ".join("".join(self.line).split())
        if text:
            self.out.write(text + "\n")
        self.line = []

    def handle_starttag(self, tag, attrs):
        if tag in SKIP:
            self.skip += 1
        elif tag in BLOCK:
            self.flush()

    def handle_endtag(self, tag):
        if tag in SKIP:
            self.skip = max(0, self.skip - 1)
        elif tag in BLOCK:
            self.flush()

    def handle_data(self, data):
        if not self.skip:
            self.line.append(data)


def main():
    out = sys.stdout
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8", errors="replace") as f:
            parser = Text(out)
            parser.feed(f.read())
            parser.close()
            parser.flush()


if __name__ == "__main__":
    main()
