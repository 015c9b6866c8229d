"""A stand-in for lorvane-probe in the tests: answers each address read on stdin as its rules say,
without any web engine, and logs what it was asked.

    fake_probe.py RULES LOG [probe arguments...]

RULES is a JSON object:
    {"mode": "answer" | "no-sandbox" | "silent",
     "answers": [{"contains": "text of the address", "verdict": "plays", "ms": 120, "reason": "",
                  "delay_ms": 50}, ...],
     "default": {"verdict": "failed", "reason": "HTTP 404"}}
The first answer whose "contains" is in the address is given after its delay; "silent" reads and
never answers. LOG gets "args ..." once, then "asked <address> <addresses in hand>" per address.
"""

import json
import sys
import threading


def main():
    rules_path, log_path = sys.argv[1], sys.argv[2]
    with open(rules_path, encoding="utf-8") as f:
        rules = json.load(f)
    log = open(log_path, "a", encoding="utf-8")
    lock = threading.Lock()
    log.write("args " + " ".join(sys.argv[3:]) + "\n")
    log.flush()
    mode = rules.get("mode", "answer")
    if mode == "no-sandbox":
        print(json.dumps({"error": "no-sandbox", "reason": "user namespaces are off"}), flush=True)
        sys.exit(3)
    in_hand = set()
    timers = []

    def answer(url, rule):
        with lock:
            in_hand.discard(url)
            line = {"url": url, "verdict": rule.get("verdict", "failed"), "ms": rule.get("ms", 0),
                    "reason": rule.get("reason", "")}
            sys.stdout.write(json.dumps(line, ensure_ascii=False) + "\n")
            sys.stdout.flush()

    for raw in sys.stdin:
        url = raw.rstrip("\n")
        if not url:
            continue
        with lock:
            in_hand.add(url)
            log.write("asked %s %d\n" % (url, len(in_hand)))
            log.flush()
        if mode == "silent":
            continue
        rule = next((r for r in rules.get("answers", []) if r["contains"] in url), rules.get("default", {}))
        timer = threading.Timer(rule.get("delay_ms", 0) / 1000.0, answer, (url, rule))
        timer.start()
        timers.append(timer)
    for timer in timers:
        timer.join()
    log.write("end\n")
    log.flush()


if __name__ == "__main__":
    main()
