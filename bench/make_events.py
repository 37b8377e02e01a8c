#!/usr/bin/env python3
"""Writes search-analytics events as JSON arrays for Solr's /update handler.

    make_events.py EVENTS SSIDS OUT_DIR [START_MS STEP_MS]

Visitors (SSIDs) search one to three times, then mostly click a result;
terms and articles follow Zipf distributions, as real search logs do. Events
come in time order, STEP_MS apart from START_MS on (default: 1 ms apart from
1700000000000), spread over files of 100,000 events each."""
import bisect
import json
import os
import random
import sys


def zipf_sampler(n, s, rng):
    weights = [1.0 / (k ** s) for k in range(1, n + 1)]
    total = sum(weights)
    cdf, acc = [], 0.0
    for w in weights:
        acc += w / total
        cdf.append(acc)
    return lambda: min(bisect.bisect_left(cdf, rng.random()), n - 1)


def main():
    events, ssids, out_dir = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    start = int(sys.argv[4]) if len(sys.argv) > 4 else 1700000000000
    step_ms = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    rng = random.Random(7)
    term = zipf_sampler(20000, 1.1, rng)
    article = zipf_sampler(5000, 1.0, rng)
    words = ["install", "guide", "backup", "restore", "agent", "license",
             "upgrade", "report", "policy", "vault", "sync", "error"]
    os.makedirs(out_dir, exist_ok=True)
    batch, part = [], 0
    plans = {}
    for i in range(events):
        ssid = rng.randrange(ssids)
        plan = plans.get(ssid)
        if not plan:
            plan = ["search"] * rng.randint(1, 3)
            plan.append("click" if rng.random() < 0.8 else "leave")
            plans[ssid] = plan
        step = plan.pop(0)
        k = term()
        word = "%s%%20%s%%20%d" % (words[k % len(words)], words[k // 7 % len(words)], k)
        doc = {"id": "e%d" % i, "_ssid": "s%d" % ssid, "_time": start + step_ms * i,
               "_attn": "Article title", "_acls": "doc"}
        if step == "search":
            doc.update({"_type": 2, "_word": word, "_link": "0"})
        elif step == "click":
            doc.update({"_type": 2, "_word": word, "_link": str(rng.randint(1, 10)),
                        "_athr": "halvane/v11/article?p=%d" % article()})
        else:
            doc.update({"_type": 1, "_athr": "halvane/v11/article?p=%d" % article()})
        batch.append(doc)
        if len(batch) == 100000:
            with open(os.path.join(out_dir, "events-%03d.json" % part), "w") as f:
                json.dump(batch, f)
            batch, part = [], part + 1
    if batch:
        with open(os.path.join(out_dir, "events-%03d.json" % part), "w") as f:
            json.dump(batch, f)


if __name__ == "__main__":
    main()
