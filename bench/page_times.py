#!/usr/bin/env python3
"""Times each page request of the chain pass against a Solr core, paging by
start and rows or by cursorMark, and prints the first and the last page
that held events, their ratio, and the whole read.

    page_times.py CORE_URL start|cursor

The requests carry the pass's filters, sort and field list; a page is timed
from the request to the last byte of the answer, not its parsing."""
import json
import sys
import time
import urllib.parse
import urllib.request

ROWS = 100000
FILTER = ("(_type:1 AND _athr:[* TO *] AND -_athr:*undefined* AND "
          "-_athr:*start=*) OR _type:2")
FIELDS = "_ssid,_time,_type,_word,_link,_attn,_athr,_acls"


def fetch(core, params):
    url = core + "/select?" + urllib.parse.urlencode(params)
    began = time.monotonic()
    with urllib.request.urlopen(url) as answer:
        body = answer.read()
    return time.monotonic() - began, json.loads(body)


def main():
    core, mode = sys.argv[1], sys.argv[2]
    base = [("wt", "json"), ("q", "*:*"), ("fq", FILTER),
            ("fq", "_time:[0 TO *]"), ("rows", ROWS), ("fl", FIELDS)]
    times = []
    if mode == "start":
        start = 0
        while True:
            seconds, page = fetch(core, base + [("sort", "_time asc"),
                                                ("start", start)])
            if page["response"]["docs"]:
                times.append(seconds)
            start += ROWS
            if start >= page["response"]["numFound"]:
                break
    else:
        mark = "*"
        while True:
            seconds, page = fetch(core, base + [("sort", "_time asc,id asc"),
                                                ("cursorMark", mark)])
            if page["response"]["docs"]:
                times.append(seconds)
            if not page["response"]["docs"] or page["nextCursorMark"] == mark:
                break
            mark = page["nextCursorMark"]
    print("pages by %s: first %.2f s, last %.2f s (ratio %.2f), %d pages in "
          "%.2f s" % (mode, times[0], times[-1], times[-1] / times[0],
                      len(times), sum(times)))


if __name__ == "__main__":
    main()
