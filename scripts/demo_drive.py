#!/usr/bin/env python3
"""Writes the run command's position replay and configuration into a folder.

The replay is an NMEA log, one fix every two seconds for three hours: the demo driver drives from
the centre of Amsterdam to the pickup of order 7001 along the streets (leaving the road for a
300 m detour half way, and coming back to it), waits there, drives on to its delivery and waits
again, then visits the pickups and deliveries of the demo run of three orders in turn, and stays
at the last stop. The configuration is scripts/demo-config.json with the replay as its position
source.
"""
import json
import math
import os
import sys

START = (52.3731, 4.8922)
STEP_S = 2
HOURS = 3
SPEED_MS = 8.0          # about 30 km/h through town
DWELL_S = 12 * 60       # at each stop, enough to check in and out by hand
DETOUR_M = 300.0
METRES_PER_DEGREE = 111320.0

# Stops in the order driven: the demo order's pickup and delivery, then the demo run's.
STOPS = [
    (52.3802, 4.8711),  # 7001 pickup
    (52.3606, 4.8709),  # 7001 delivery
    (52.3790, 4.8700),  # 7301 pickup
    (52.3830, 4.8760),  # 7302 pickup
    (52.3870, 4.8820),  # 7303 pickup
    (52.3600, 4.8900),  # 7301 delivery
    (52.3570, 4.8950),  # 7302 delivery
    (52.3540, 4.9000),  # 7303 delivery
]


def metres_between(a, b):
    dlat = (b[0] - a[0]) * METRES_PER_DEGREE
    dlng = (b[1] - a[1]) * METRES_PER_DEGREE * math.cos(math.radians(a[0]))
    return math.hypot(dlat, dlng)


def offset(point, north_m, east_m):
    return (point[0] + north_m / METRES_PER_DEGREE,
            point[1] + east_m / (METRES_PER_DEGREE * math.cos(math.radians(point[0]))))


def street_leg(a, b):
    """Corners of a drive from a to b on a street grid: north-south first, then east-west."""
    return [a, (b[0], a[1]), b]


def with_detour(corners):
    """The first run of the leg leaves the road sideways by DETOUR_M half way and comes back."""
    a, b = corners[0], corners[1]
    mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
    ahead = ((a[0] + 3 * b[0]) / 4, (a[1] + 3 * b[1]) / 4)
    return [a, mid, offset(mid, 0, DETOUR_M), offset(ahead, 0, DETOUR_M), ahead] + corners[1:]


def fixes():
    """(lat, lng, course, speed in m/s) every STEP_S seconds along the plan."""
    path = [START]
    plan = []  # (corner list, dwell after)
    here = START
    for index, stop in enumerate(STOPS):
        corners = street_leg(here, stop)
        if index == 0:
            corners = with_detour(corners)
        plan.append((corners, DWELL_S))
        here = stop
    out = []
    for corners, dwell in plan:
        for a, b in zip(corners, corners[1:]):
            length = metres_between(a, b)
            steps = max(1, int(length / (SPEED_MS * STEP_S)))
            dlat = (b[0] - a[0]) * METRES_PER_DEGREE
            dlng = (b[1] - a[1]) * METRES_PER_DEGREE * math.cos(math.radians(a[0]))
            course = math.degrees(math.atan2(dlng, dlat)) % 360
            for i in range(steps):
                t = i / steps
                out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, course, SPEED_MS))
        last = corners[-1]
        out.extend([(last[0], last[1], 0.0, 0.0)] * (dwell // STEP_S))
    total = HOURS * 3600 // STEP_S
    final = out[-1][:2] + (0.0, 0.0) if out else (START[0], START[1], 0.0, 0.0)
    out.extend([final] * max(0, total - len(out)))
    return out[:total]


def checksum(body: str) -> str:
    value = 0
    for ch in body:
        value ^= ord(ch)
    return f"{value:02X}"


def coordinate(value: float, width: int) -> str:
    degrees = int(abs(value))
    minutes = (abs(value) - degrees) * 60
    return f"{degrees:0{width}d}{minutes:07.4f}"


def sentences(index: int, fix) -> list:
    lat, lng, course, speed = fix
    knots = speed * 1.943844
    seconds = index * STEP_S
    h, rem = divmod(12 * 3600 + seconds, 3600)
    m, s = divmod(rem, 60)
    stamp = f"{h % 24:02d}{m:02d}{s:02d}.00"
    lat_text = coordinate(lat, 2)
    lng_text = coordinate(lng, 3)
    rmc = f"GPRMC,{stamp},A,{lat_text},N,{lng_text},E,{knots:.1f},{course:.1f},150624,,,A"
    gga = f"GPGGA,{stamp},{lat_text},N,{lng_text},E,1,08,0.9,2.0,M,46.9,M,,"
    return [f"${rmc}*{checksum(rmc)}", f"${gga}*{checksum(gga)}"]


def main() -> int:
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    replay = os.path.join(folder, "demo-drive.nmea")
    with open(replay, "w", encoding="ascii") as out:
        for index, fix in enumerate(fixes()):
            out.write("\r\n".join(sentences(index, fix)) + "\r\n")
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "demo-config.json"), encoding="utf-8") as source:
        config = json.load(source)
    # A second run on the same machine takes another port (TELLUMO_RUN_PORT).
    port = os.environ.get("TELLUMO_RUN_PORT", "3006")
    if port != "3006":
        for key, value in list(config.items()):
            if isinstance(value, str):
                config[key] = value.replace("127.0.0.1:3006", "127.0.0.1:" + port)
    config["geolocation_source"] = "nmea"
    config["geolocation_nmea_replay_file"] = "demo-drive.nmea"
    # No camera here: the registration's sheets play the pictures of this folder.
    config["camera_source"] = "files"
    config["camera_files_dir"] = "camera"
    with open(os.path.join(folder, "demo-config.json"), "w", encoding="utf-8") as out:
        json.dump(config, out, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
