"""Pictures for the picture-folder camera of the demo: this machine has no camera, so the
registration's document and selfie sheets play these instead. PPM files, drawn without any
imaging library: a card on a desk for the back camera, a face for the front one."""
import os
import sys

WIDTH, HEIGHT = 1280, 720


def write_ppm(path, pixel):
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (WIDTH, HEIGHT))
        row = bytearray()
        for y in range(HEIGHT):
            for x in range(WIDTH):
                row += bytes(pixel(x, y))
        out.write(row)


def card(x, y):
    left, top, w, h = 320, 238, 640, 403
    if left <= x < left + w and top <= y < top + h:
        if top + 24 <= y < top + 90:
            return (43, 108, 176)
        if left + 30 <= x < left + 200 and top + 120 <= y < top + 360:
            return (184, 169, 146)
        if left + 230 <= x < left + 600 and (y - top - 140) % 50 < 12 and y < top + 360:
            return (110, 110, 110)
        return (244, 241, 232)
    return (85, 94, 102)


def face(x, y):
    cx, cy = WIDTH / 2, HEIGHT / 2
    dx, dy = (x - cx) / 170, (y - cy) / 220
    if dx * dx + dy * dy <= 1:
        for ex in (-60, 60):
            if (x - cx - ex) ** 2 + (y - cy + 50) ** 2 < 14 ** 2:
                return (40, 30, 30)
        if abs(x - cx) < 50 and 80 < y - cy < 96:
            return (150, 60, 60)
        return (224, 182, 150)
    return (200, 205, 212)


def main():
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "front"), exist_ok=True)
    if not os.path.exists(os.path.join(folder, "card.ppm")):
        write_ppm(os.path.join(folder, "card.ppm"), card)
    if not os.path.exists(os.path.join(folder, "front", "face.ppm")):
        write_ppm(os.path.join(folder, "front", "face.ppm"), face)
    return 0


if __name__ == "__main__":
    sys.exit(main())
