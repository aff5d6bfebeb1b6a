"""Stand-in for the receipt print service.

POST .../PrintOrder takes one receipt as JSON and "prints" it by keeping it;
a body that is not a JSON object is refused with 400. GET .../ConnectTest
answers with a JSON string. Tests can script other replies through the
control API of fakehttp and read every request back.

    print_service.py [--receipts DIR] [--port N]

With --receipts every accepted receipt is also written into DIR as
receipt-NNNN.txt (laid out as the till roll would show it) beside
receipt-NNNN.json (the body exactly as it came).
"""

import argparse
import datetime
import json
import os
import re
import sys
import textwrap
import threading
from decimal import Decimal, InvalidOperation, ROUND_HALF_EVEN

from fakehttp import Reply, add_arguments, json_member as _member, json_reply, serve

WIDTH = 42
CENT = Decimal("0.01")


def _amount(value):
    try:
        return Decimal(str(value)) if value is not None else Decimal(0)
    except InvalidOperation:
        return Decimal(0)


def _money(value):
    return str(value.quantize(CENT, rounding=ROUND_HALF_EVEN))


def receipt_text(receipt, number, when, shop="ShopPos demo shop"):
    """The receipt as the printer would put it on paper, WIDTH characters wide."""
    def both(left, right):
        return left + right.rjust(WIDTH - len(left))

    rule = "-" * WIDTH
    lines = [shop.center(WIDTH).rstrip(), when.strftime("%Y-%m-%d %H:%M:%S").center(WIDTH).rstrip(),
             ("Receipt %04d" % number).center(WIDTH).rstrip(), rule]
    for item in _member(receipt, "OrderItems") or []:
        if not isinstance(item, dict):
            continue
        qty = _amount(_member(item, "Qty"))
        price = _amount(_member(item, "Price"))
        flag = " T" if _member(item, "Taxable") else "  "
        amount = _money(qty * price) + flag
        desc = textwrap.wrap(str(_member(item, "ItemDesc") or ""), WIDTH - 14) or [""]
        lines.append(both(desc[0], amount))
        lines.extend("  " + more for more in desc[1:])
        if qty != 1:
            lines.append("    %s @ %s" % (qty.normalize(), _money(price)))
    total = _amount(_member(receipt, "Total"))
    tax = _amount(_member(receipt, "Tax"))
    cash_value = _member(receipt, "CashReceived")
    cash = _amount(cash_value)
    change = max(cash - total, Decimal(0))
    card = (total - cash) + change
    lines += [rule, both("Subtotal", _money(total - tax) + "  "), both("Tax", _money(tax) + "  "),
              both("TOTAL", _money(total) + "  ")]
    if cash_value is not None and cash > 0:
        lines.append(both("Cash", _money(cash) + "  "))
    if card > 0:
        lines.append(both("Card", _money(card) + "  "))
    if change > 0:
        lines.append(both("Change", _money(change) + "  "))
    lines += [rule, "T = taxable".center(WIDTH).rstrip(), "Thank you for shopping with us!".center(WIDTH).rstrip()]
    return "\n".join(line.rstrip() for line in lines) + "\n"


class ReceiptFolder:
    """Keeps each printed receipt as text and JSON, numbered on from what the folder holds."""

    PATTERN = re.compile(r"^receipt-(\d+)\.json$")

    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        os.makedirs(self.folder, exist_ok=True)
        numbers = [int(m.group(1)) for m in map(self.PATTERN.match, os.listdir(self.folder)) if m]
        self.next = max(numbers, default=0) + 1

    def keep(self, receipt, body):
        number, self.next = self.next, self.next + 1
        base = os.path.join(self.folder, "receipt-%04d" % number)
        with open(base + ".json", "wb") as f:
            f.write(body)
        with open(base + ".txt", "w", encoding="utf-8") as f:
            f.write(receipt_text(receipt, number, datetime.datetime.now()))
        return base + ".txt"


class PrintService:
    def __init__(self, receipts=None):
        self.printed = []
        self.lock = threading.Lock()
        self.receipts = ReceiptFolder(receipts) if receipts else None

    def handle(self, request):
        last = request.path.rstrip("/").rsplit("/", 1)[-1]
        if request.method == "GET" and last == "ConnectTest":
            return json_reply("Print service is running")
        if request.method == "POST" and last == "PrintOrder":
            return self.print_order(request)
        return None

    def print_order(self, request):
        try:
            receipt = json.loads(request.body.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            return Reply(status=400, body=f"not a receipt: {error}", content_type="text/plain")
        if not isinstance(receipt, dict):
            return Reply(status=400, body="not a receipt: expected a JSON object", content_type="text/plain")
        with self.lock:
            self.printed.append(receipt)
            if self.receipts:
                print("print-service: receipt written to %s" % self.receipts.keep(receipt, request.body),
                      file=sys.stderr, flush=True)
        return json_reply("Printed")


def main(argv):
    parser = argparse.ArgumentParser(description="print service stand-in")
    add_arguments(parser)
    parser.add_argument("--receipts", metavar="DIR", help="write every receipt into DIR as text and JSON")
    args = parser.parse_args(argv)
    serve(PrintService(args.receipts), "print-service", args=args)


if __name__ == "__main__":
    main(sys.argv[1:])
