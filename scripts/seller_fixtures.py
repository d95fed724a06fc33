#!/usr/bin/env python3
"""Writes a fixtures folder for the stand-in with a real seller's amounts of data.

The base fixtures are copied (demo files included), then the demo seller gets generated
products, orders, conversations and one long chat on top of what they hold. Start the stand-in
with `--fixtures OUT --demo`, or run the program on it with TELLUMO_RUN_FIXTURES=OUT
scripts/run.sh.

  scripts/seller_fixtures.py OUT [--products 10000] [--orders 10000] [--conversations 2000]
                             [--chat 10000]
"""
import argparse
import base64
import json
import os
import shutil
import struct
import sys

SELLER_ID = 1001
SELLER = "demo.seller"
STATUSES = ["pending", "processing", "ready_for_pickup", "driver_accepted", "delivered",
            "completed", "confirmed", "cancelled", "movexa_accepted", "shipping"]
UNITS = ["kilogram", "piece", "liter", "package", "gram", "tonne"]
FRUITS = ["Honeycrisp Apples", "Williams Pears", "Cherry Tomatoes", "Rapeseed Oil",
          "Aged Gouda", "Oat Flour", "Blueberries", "Red Onions", "Spelt Grain", "Cider Vinegar"]


def load(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return json.load(f)


def save(folder, name, data):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False)


def distinct_jpeg(jpeg, index):
    """The same picture with a comment of its own, so that no two products share a thumbnail."""
    comment = ("product %d" % index).encode()
    segment = b"\xff\xfe" + struct.pack(">H", len(comment) + 2) + comment
    return jpeg[:2] + segment + jpeg[2:]


def products(base, count):
    sample = None
    for product in base["products"]:
        for variant in product.get("variants", []):
            for image in variant.get("images", []):
                if image.startswith("data:image/jpeg;base64,"):
                    sample = base64.b64decode(image.split(",", 1)[1])
                    break
            if sample:
                break
        if sample:
            break
    out = []
    for i in range(count):
        image = ""
        if sample and i % 10 != 9:
            image = "data:image/jpeg;base64," + base64.b64encode(distinct_jpeg(sample, i)).decode()
        out.append({
            "id": 900000 + i,
            "seller_id": SELLER_ID,
            "publish_status": "publish" if i % 3 else "draft",
            "variants": [{
                "title": "%s lot %d" % (FRUITS[i % len(FRUITS)], i + 1),
                "subtitle": "Generated",
                "category": "Fruits & Vegetables",
                "longDesc": "A generated product of the demo seller.",
                "name": "",
                "price": round(1.5 + (i * 37) % 400 / 10.0, 2),
                "stock": (i * 13) % 90,
                "unit": UNITS[i % len(UNITS)],
                "alwaysAvailable": i % 17 == 0,
                "dailyProduction": 0.0,
                "minOrder": 1,
                "images": [image] if image else [],
            }],
        })
    return out


def orders(count):
    out = []
    for i in range(count):
        day = 1 + i % 28
        month = 1 + (i // 28) % 12
        out.append({
            "id": 800000 + i,
            "seller_id": SELLER_ID,
            "status": STATUSES[i % len(STATUSES)],
            "username": "buyer.%d" % (i % 997),
            "amount": round(12.5 + (i * 37) % 400 + 0.25, 2),
            "created_at": "2026-%02d-%02dT09:30:00Z" % (month, day),
            "is_read": 1 if i % 3 == 0 else 0,
            "seller_info_completed": i % 2,
            "movexa": 1 if i % 4 == 0 else 0,
            "shipping_payment_status": "seller_pays" if i % 16 == 5 else "buyer_pays",
            "cart": [{"product_name": FRUITS[i % len(FRUITS)], "quantity": 1 + i % 20,
                      "price": 4.5}],
        })
    return out


def messages(conversations, chat):
    out = []
    next_id = 700000
    for c in range(conversations):
        partner = ("driver.%d" if c % 4 == 3 else "buyer.%d") % (10000 + c)
        order = 600000 + c if c % 5 == 0 else None
        for k in range(2):
            mine = k == 1
            message = {
                "id": next_id,
                "sender": SELLER if mine else partner,
                "receiver": partner if mine else SELLER,
                "message": "Could you send %d crates by Friday?" % (2 + c % 20) if not mine
                           else "Yes, they leave on Thursday.",
                "message_type": "text",
                "sender_type": "business" if mine else "customer",
                "receiver_type": "customer" if mine else "business",
                "isRead": mine or c % 3 != 0,
                "minutes_ago": 30 + c * 7 + (0 if mine else 1),
            }
            if order:
                message["order_id"] = order
            out.append(message)
            next_id += 1
    # One long personal chat with a regular buyer, oldest first.
    for i in range(chat):
        mine = i % 2 == 1
        out.append({
            "id": next_id,
            "sender": SELLER if mine else "regular.buyer",
            "receiver": "regular.buyer" if mine else SELLER,
            "message": ("Message %d about this week's delivery of %s." %
                        (i + 1, FRUITS[i % len(FRUITS)])) * (1 + i % 3),
            "message_type": "text",
            "sender_type": "business" if mine else "customer",
            "receiver_type": "customer" if mine else "business",
            "isRead": True,
            "minutes_ago": 5 + (chat - i) * 3,
        })
        next_id += 1
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--base", default=os.path.join(os.path.dirname(__file__), "..",
                                                       "devserver", "fixtures"))
    parser.add_argument("--products", type=int, default=10000)
    parser.add_argument("--orders", type=int, default=10000)
    parser.add_argument("--conversations", type=int, default=2000)
    parser.add_argument("--chat", type=int, default=10000)
    args = parser.parse_args()

    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    shutil.copytree(args.base, args.out)

    catalogue = load(args.out, "business_products.json")
    catalogue["products"].extend(products(catalogue, args.products))
    save(args.out, "business_products.json", catalogue)

    book = load(args.out, "business_orders.json")
    book["orders"].extend(orders(args.orders))
    save(args.out, "business_orders.json", book)

    messenger = load(args.out, "messenger.json")
    messenger["messages"].extend(messages(args.conversations, args.chat))
    save(args.out, "messenger.json", messenger)
    print("fixtures with %d products, %d orders, %d conversations and a chat of %d messages in %s"
          % (args.products, args.orders, args.conversations, args.chat, args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
