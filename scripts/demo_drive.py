#!/usr/bin/env python3
"""Writes the run command's position replay and configuration into a folder.

The replay is an NMEA log of a slow loop through the centre of Amsterdam, one fix every two
seconds for three hours, so that the driver side has a position near the demo orders for as long
as a demo lasts. The configuration is scripts/demo-config.json with the replay as its position
source.
"""
import json
import math
import os
import sys

CENTRE = (52.3731, 4.8922)
RADIUS_M = 350.0
STEP_S = 2
HOURS = 3


def checksum(body: str) -> str:
    value = 0
    for ch in body:
        value ^= ord(ch)
    return f"{value:02X}"


def coordinate(value: float, width: int) -> str:
    degrees = int(abs(value))
    minutes = (abs(value) - degrees) * 60
    return f"{degrees:0{width}d}{minutes:07.4f}"


def sentences(index: int) -> list:
    seconds = index * STEP_S
    angle = seconds / 900.0 * 2 * math.pi  # one loop every 15 minutes
    lat = CENTRE[0] + (RADIUS_M * math.sin(angle)) / 111320.0
    lng = CENTRE[1] + (RADIUS_M * math.cos(angle)) / (111320.0 * math.cos(math.radians(CENTRE[0])))
    h, rem = divmod(12 * 3600 + seconds, 3600)
    m, s = divmod(rem, 60)
    stamp = f"{h % 24:02d}{m:02d}{s:02d}.00"
    lat_text = coordinate(lat, 2)
    lng_text = coordinate(lng, 3)
    course = (math.degrees(angle) + 90) % 360
    rmc = f"GPRMC,{stamp},A,{lat_text},N,{lng_text},E,2.0,{course:.1f},150624,,,A"
    gga = f"GPGGA,{stamp},{lat_text},N,{lng_text},E,1,08,0.9,2.0,M,46.9,M,,"
    return [f"${rmc}*{checksum(rmc)}", f"${gga}*{checksum(gga)}"]


def main() -> int:
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    replay = os.path.join(folder, "demo-drive.nmea")
    with open(replay, "w", encoding="ascii") as out:
        for index in range(HOURS * 3600 // STEP_S):
            out.write("\r\n".join(sentences(index)) + "\r\n")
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
