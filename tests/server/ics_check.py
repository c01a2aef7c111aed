#!/usr/bin/env python3
"""Reads an iCalendar feed on stdin, checks its form and parses it with python3-icalendar.

Prints one JSON object: {"name": X-WR-CALNAME, "tzid": the VTIMEZONE's id, "events": [...]}
with each event's uid, start (ISO 8601 with the offset that the feed's own VTIMEZONE gives),
minutes, status, summary, location and description. Exits 1 with the reason on stderr
when the feed breaks a rule of RFC 5545 that this check knows.
"""
import json
import sys

from icalendar import Calendar


def fail(reason):
    print(reason, file=sys.stderr)
    sys.exit(1)


def main():
    raw = sys.stdin.buffer.read()
    if not raw.endswith(b"\r\n"):
        fail("the feed does not end with CRLF")
    for number, line in enumerate(raw.split(b"\r\n")[:-1], 1):
        if b"\n" in line or b"\r" in line:
            fail(f"line {number}: a bare line break")
        if len(line) > 75:
            fail(f"line {number}: {len(line)} octets")
        line.decode("utf-8")  # a fold never splits a character
    cal = Calendar.from_ical(raw.decode("utf-8"))
    if cal.name != "VCALENDAR" or str(cal.get("VERSION")) != "2.0" or not cal.get("PRODID"):
        fail("not a VCALENDAR 2.0 with PRODID")
    zones = [c for c in cal.walk("VTIMEZONE")]
    if len(zones) != 1:
        fail(f"{len(zones)} VTIMEZONE components")
    tzid = str(zones[0]["TZID"])
    # The zone's own offsets, by onset (local time before the change): each event's offset
    # must be the one the VTIMEZONE gives, and agree with what the reader knows of the zone.
    onsets = sorted((c["DTSTART"].dt, c["TZOFFSETTO"].td)
                    for c in zones[0].subcomponents if c.name in ("STANDARD", "DAYLIGHT"))
    if not onsets:
        fail("a VTIMEZONE without STANDARD or DAYLIGHT")
    events = []
    uids = set()
    for e in cal.walk("VEVENT"):
        for need in ("UID", "DTSTAMP", "DTSTART", "DURATION", "SUMMARY"):
            if need not in e:
                fail(f"an event without {need}")
        uid = str(e["UID"])
        if uid in uids:
            fail(f"UID {uid} twice")
        uids.add(uid)
        start = e["DTSTART"]
        if start.params.get("TZID") != tzid:
            fail(f"{uid}: DTSTART not in the feed's zone")
        dt = start.dt
        if dt.tzinfo is None or dt.utcoffset() is None:
            fail(f"{uid}: DTSTART without a zone")
        wall = dt.replace(tzinfo=None)
        own = [offset for onset, offset in onsets if onset <= wall]
        if not own or own[-1] != dt.utcoffset():
            fail(f"{uid}: the VTIMEZONE gives {own[-1] if own else None}, the zone {dt.utcoffset()}")
        events.append({
            "uid": uid,
            "start": dt.isoformat(),
            "minutes": int(e["DURATION"].dt.total_seconds() // 60),
            "status": str(e.get("STATUS", "")),
            "summary": str(e["SUMMARY"]),
            "location": str(e.get("LOCATION", "")),
            "description": str(e.get("DESCRIPTION", "")),
        })
    print(json.dumps({"name": str(cal.get("X-WR-CALNAME", "")), "tzid": tzid, "events": events},
                     ensure_ascii=False))


main()
