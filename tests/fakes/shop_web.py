"""The data web service of the demo shop: every path of the till's web route,
answered from the same shop database that the fake SQL Server serves.

Each path runs the DRUFT procedure that the till's database route would run
and maps the result the way the till maps it (products with their sorted tier
prices and units, the customer filter, -5/-1 for a product that cannot be
created), so both routes show the same shop. Records travel in the till's JSON
form: members by name, Base64 pictures, null for absent values.

Paths are matched by their trailing segments: the till sends some of them
with a leading slash (from the host's root) and some relative to the base
address, so whatever comes before a known path is the base path.
"""

import base64
import datetime
import json
from urllib.parse import unquote

from fakehttp import Reply, json_member as _get, json_reply
from shopdb import OUTPUT, SqlError, TableArg


class BadRequest(Exception):
    pass


# -- path placeholders -------------------------------------------------------------

def _int(text):
    try:
        return int(text.strip())
    except ValueError:
        raise BadRequest("not a whole number: %r" % text)


def _number(text):
    # The till formats the tax value in its own culture: 1.13 or 1,13.
    t = text.strip()
    if "," in t and "." not in t:
        t = t.replace(",", ".")
    try:
        return float(t)
    except ValueError:
        raise BadRequest("not a number: %r" % text)


def _flag(text):
    t = text.strip().lower()
    if t in ("true", "false"):
        return t == "true"
    raise BadRequest("not True or False: %r" % text)


def _text(text):
    return text


# -- JSON bodies ---------------------------------------------------------------------

def _body(request):
    try:
        value = json.loads(request.body.decode("utf-8")) if request.body else None
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        raise BadRequest("the body is not JSON: %s" % error)
    if not isinstance(value, dict):
        raise BadRequest("the body is not a JSON object")
    return value


def _order_date(value):
    """The order's own date as the shop keeps it (local time, no zone), or None."""
    if not isinstance(value, str) or not value.strip():
        return None
    text = value.strip().replace("Z", "+00:00")
    try:
        when = datetime.datetime.fromisoformat(text)
    except ValueError:
        return None
    if when.tzinfo is not None:
        when = when.astimezone().replace(tzinfo=None)
    return when


def _text_or_empty(value):
    return "" if value is None else str(value)


def _money(value):
    return None if value is None else float(value)


def _round2(value):
    return round(value, 2)


def _column_index(result_set):
    return {c.name: i for i, c in enumerate(result_set.columns)}


def _rows(result_set):
    index = _column_index(result_set)
    return [{name: row[i] for name, i in index.items()} for row in result_set.rows]


# -- records in the till's JSON form ---------------------------------------------------

def _tier(row, tax):
    price = float(row["Price"])
    qty = int(row["Quantity"])
    return {"Tax": tax, "Id": row["Id"], "Qty": qty, "Price": price,
            "Total": _round2(qty * price * tax), "PriceWithTax": _round2(tax * price)}


def _products(outcome, taxvalue, with_units):
    products, tiers = outcome.result_sets[0], outcome.result_sets[1]
    tiers_of = {}
    for row in _rows(tiers):
        tiers_of.setdefault(row["ProductId"], []).append(row)
    units = {}
    if with_units:
        for row in _rows(outcome.result_sets[2]):
            units.setdefault(row["ProductId"], _text_or_empty(row["UoM"]))
    out = []
    for row in _rows(products):
        pid = row["ProductId"]
        exempt = bool(row["IsTaxExempt"])
        price = _money(row["Price"]) or 0.0
        old = _money(row["OldPrice"]) or 0.0
        tax = 1.0 if exempt else taxvalue
        # Stable: tiers of one quantity keep their row order.
        tier_list = sorted((_tier(t, tax) for t in tiers_of.get(pid, [])), key=lambda t: t["Qty"])
        image = row["ImageBinary"]
        out.append({
            "ProductId": pid,
            "Name": _text_or_empty(row["Name"]),
            "Active": bool(row["Active"]),
            "Sku": _text_or_empty(row["Sku"]),
            "Gtin": _text_or_empty(row["Gtin"]),
            "ShortDescription": _text_or_empty(row["ShortDescription"]),
            "StockQuantity": row["StockQuantity"] or 0,
            "MinStockQty": row["MinStockQuantity"] or 0,
            "MarkAsnew": bool(row["MarkAsnew"]),
            "HasTierPrices": bool(row["HasTierPrices"]),
            "Price": price,
            "OldPrice": old,
            "SoldByWeightUoM": units.get(pid),
            "Discounted": old > price,
            "IsTaxable": not exempt,
            "TierPrices": tier_list,
            "ImageBinary": base64.b64encode(image).decode("ascii") if image is not None else None,
        })
    return out


def _address(row):
    return {
        "AddressId": row["id"],
        "FirstName": _text_or_empty(row["FirstName"]), "LastName": _text_or_empty(row["LastName"]),
        "Company": _text_or_empty(row["Company"]), "Email": _text_or_empty(row["Email"]),
        "Phone": _text_or_empty(row["PhoneNumber"]), "Fax": _text_or_empty(row["FaxNumber"]),
        "Address1": _text_or_empty(row["Address1"]), "Address2": _text_or_empty(row["Address2"]),
        "PostalCode": _text_or_empty(row["ZipPostalCode"]), "City": _text_or_empty(row["City"]),
        "ProvinceState": _text_or_empty(row["ProvinceState"]), "Country": _text_or_empty(row["Country"]),
    }


def _long_name(*names):
    return any(len(n) > 2 for n in names)


def _customers(outcome):
    customers, addresses = outcome.result_sets
    addresses_of = {}
    for row in _rows(addresses):
        addresses_of.setdefault(row["Customer_Id"], []).append(_address(row))
    out = []
    for row in _rows(customers):
        adrs = addresses_of.get(row["id"], [])
        first, last = _text_or_empty(row["FirstName"]), _text_or_empty(row["LastName"])
        # The same customers the till lists on its database route: a real name
        # on the customer or on one of its addresses.
        if not ((len(first) > 2 and len(last) > 2)
                or any(_long_name(a["FirstName"]) or _long_name(a["LastName"]) for a in adrs)):
            continue
        out.append({"CustomerId": row["id"], "FirstName": first, "LastName": last,
                    "Business": bool(row["Business"]), "Company": _text_or_empty(row["Company"]),
                    "Email": _text_or_empty(row["Email"]), "Adresses": adrs})
    return out


def _scalar(outcome):
    """The first value of the first row, or None when there is no row."""
    if not outcome.result_sets or not outcome.result_sets[0].rows:
        return None
    return outcome.result_sets[0].rows[0][0]


def _integer_reply(value):
    return Reply(body=str(int(value)))


# -- the service ------------------------------------------------------------------------

INT, NUMBER, FLAG, TEXT = _int, _number, _flag, _text


class ShopDataService:
    """handle(request) -> Reply for fakehttp, over one shop database."""

    def __init__(self, db):
        self.db = db
        r = self.route
        self.routes = []
        r("GET", "ConnectTest", handler=lambda: json_reply("Data service is running"))
        r("GET", "Products", "Image", INT, handler=self.product_image)
        r("GET", "Products", NUMBER, FLAG, handler=self.product_list)
        r("POST", "Products", "New", handler=self.new_product, body=True)
        r("PUT", "Products", "Update", handler=self.update_product, body=True)
        r("DELETE", "Products", "Delete", INT, handler=lambda pid: self.run("DRUFT.DeleteProduct", ("@productId", pid)))
        r("PUT", "Products", "UpdateGtin", INT, TEXT,
          handler=lambda pid, gtin: self.run("DRUFT.UpdatePrdGTIN", ("@ProductId", pid), ("@GTIN", gtin)))
        r("POST", "Products", "AddTier", INT, handler=self.add_tier, body=True)
        r("PUT", "Products", "UpdateTier", handler=self.update_tier, body=True)
        r("DELETE", "Products", "DelTier", INT, handler=lambda tp: self.run("DRUFT.DeleteTierPrice", ("@tpId", tp)))
        r("GET", "Categories", handler=self.categories)
        r("GET", "ProductsForCategory", NUMBER, INT,
          handler=lambda tax, ctg: self.product_group("DRUFT.ProductsByCategoryId", "@CtgId", ctg, tax))
        r("POST", "AddCategory", TEXT, INT, handler=self.add_category)
        r("DELETE", "DeleteCategory", INT, handler=lambda ctg: self.run("DRUFT.DeleteCategory", ("@CtgId", ctg)))
        r("PUT", "UpdateProductCategory", INT, INT,
          handler=lambda ctg, prd: self.run("DRUFT.AddUpdateProductCategory", ("@ProductId", prd), ("@CtgId", ctg)))
        r("GET", "Manufacturers", handler=self.manufacturers)
        r("GET", "ProductsForManufacturer", NUMBER, INT,
          handler=lambda tax, mfg: self.product_group("DRUFT.ProductsByManufacturerId", "@MfgId", mfg, tax))
        r("PUT", "SaveManufacturer", handler=self.save_manufacturer, body=True)
        r("DELETE", "DeleteManufacturer", INT, handler=lambda mfg: self.run("DRUFT.DeleteManufacturer", ("@id", mfg)))
        r("PUT", "UpdateProductManufacturer", INT, INT,
          handler=lambda mfg, prd: self.run("DRUFT.AddUpdateProductManufacturer", ("@ProductId", prd),
                                            ("@MfgId", mfg)))
        r("POST", "SubmitOrder", handler=self.submit_order, body=True, request=True)
        r("GET", "Customers", "GetAll", handler=self.customers)
        r("POST", "Customers", "Add", handler=self.add_customer, body=True)
        r("PUT", "Customers", "Update", handler=self.update_customer, body=True)
        r("POST", "Customers", "AddUpdateAddress", handler=self.save_address, body=True)
        r("POST", "Customers", "AddAddress", INT, INT,
          handler=lambda adr, cust: self.run("DRUFT.AddCustomerAddress", ("@adrid", adr), ("@custid", cust)))

    def route(self, method, *pattern, handler, body=False, request=False):
        self.routes.append((method, pattern, handler, body, request))

    def handle(self, request):
        # Split the path as sent, then decode each segment: an encoded slash
        # stays inside its segment.
        segments = [unquote(s) for s in request.path.split("/") if s]
        for method, pattern, handler, wants_body, wants_request in self.routes:
            if method != request.method or len(segments) < len(pattern):
                continue
            tail = segments[len(segments) - len(pattern):]
            try:
                args = self._match(pattern, tail)
            except BadRequest:
                continue
            if args is None:
                continue
            try:
                if wants_body:
                    args.insert(0, _body(request))
                if wants_request:
                    args.insert(0, request)
                return handler(*args) or Reply()
            except BadRequest as error:
                return Reply(status=400, body=str(error), content_type="text/plain")
            except SqlError as error:
                return Reply(status=409 if error.number in (547, 2601, 2627) else
                             400 if error.number in (201, 206, 241, 245, 515, 8114, 8115, 8145, 50000) else 500,
                             body=error.message, content_type="text/plain")
        return None

    @staticmethod
    def _match(pattern, tail):
        args = []
        for part, segment in zip(pattern, tail):
            if isinstance(part, str):
                if part.lower() != segment.lower():
                    return None
            else:
                args.append(part(segment))
        return args

    # -- helpers --------------------------------------------------------------------

    def call(self, procedure, *params):
        return self.db.call(procedure, list(params))

    def run(self, procedure, *params):
        self.call(procedure, *params)
        return Reply()

    # -- products -------------------------------------------------------------------

    def product_list(self, taxvalue, with_images):
        params = [("@withImages", True)] if with_images else []
        return json_reply(_products(self.call("DRUFT.ProductsForPOS", *params), taxvalue, True))

    def product_group(self, procedure, param, owner, taxvalue):
        return json_reply(_products(self.call(procedure, (param, owner)), taxvalue, False))

    def product_image(self, pid):
        image = _scalar(self.call("DRUFT.GetProductImage", ("@productId", pid)))
        return json_reply(base64.b64encode(image).decode("ascii") if image is not None else None)

    def new_product(self, prd):
        try:
            outcome = self.call("DRUFT.NewProduct", ("@Name", _text_or_empty(_get(prd, "Name"))),
                                ("@Sku", _text_or_empty(_get(prd, "Sku"))), ("@Gtin", _text_or_empty(_get(prd, "Gtin"))),
                                ("@TaxExempt", not _get(prd, "IsTaxable", True)),
                                ("@Price", float(_get(prd, "Price", 0.0) or 0.0)))
        except SqlError as error:
            # The till reads -5 as a GTIN that another product has, any other
            # negative value as a failure.
            return _integer_reply(-5 if "unique index " in error.message else -1)
        value = _scalar(outcome)
        return _integer_reply(-1 if value is None else value)

    def update_product(self, prd):
        price = float(_get(prd, "Price", 0.0) or 0.0)
        old = float(_get(prd, "OldPrice", 0.0) or 0.0)
        self.call("DRUFT.UpdateProduct", ("@ProductId", _get(prd, "ProductId", 0)),
                  ("@Name", _text_or_empty(_get(prd, "Name"))), ("@Sku", _text_or_empty(_get(prd, "Sku"))),
                  ("@Gtin", _text_or_empty(_get(prd, "Gtin"))), ("@StockQty", _get(prd, "StockQuantity", 0)),
                  ("@MinStockQty", _get(prd, "MinStockQty", 0)), ("@Active", bool(_get(prd, "Active", True))),
                  ("@MarkAsNew", bool(_get(prd, "MarkAsnew", False))),
                  ("@TaxEmpt", not _get(prd, "IsTaxable", True)), ("@Price", price),
                  ("@OldPrice", old if old > price else 0.0), ("@UoM", _get(prd, "SoldByWeightUoM")))
        return Reply()

    def add_tier(self, tp, pid):
        value = _scalar(self.call("DRUFT.AddTierPrice", ("@productId", pid), ("@qty", _get(tp, "Qty", 0)),
                                  ("@price", _get(tp, "Price", 0.0))))
        return _integer_reply(value or 0)

    def update_tier(self, tp):
        self.call("DRUFT.UpdateTierPrice", ("@tpId", _get(tp, "Id", 0)), ("@qty", _get(tp, "Qty", 0)),
                  ("@price", _get(tp, "Price", 0.0)))
        return Reply()

    # -- categories and manufacturers ----------------------------------------------------

    def categories(self):
        rows = _rows(self.db.query("Select * from DRUFT.Categories").result_sets[0])
        return json_reply([{"id": r["Id"], "Name": _text_or_empty(r["Name"]), "ParentCategoryId": r["ParentCategoryId"],
                            "TotalCount": r["Total"], "PublishedCount": r["Active"]} for r in rows])

    def add_category(self, name, parent):
        return _integer_reply(_scalar(self.call("DRUFT.AddCategory", ("@ParentId", parent), ("@CtgName", name))) or 0)

    def manufacturers(self):
        rows = _rows(self.call("DRUFT.GetManufacturers").result_sets[0])
        return json_reply([{"id": r["Id"], "Name": _text_or_empty(r["Name"]), "DisplayOrder": r["DisplayOrder"],
                            "TotalCount": r["TotalCount"], "PublishedCount": r["PublishedCount"]} for r in rows])

    def save_manufacturer(self, mfg):
        given = _get(mfg, "id", 0) or 0
        value = _scalar(self.call("DRUFT.AddUpdateManufacturerWithDisplayOrder", ("@id", given),
                                  ("@Name", _text_or_empty(_get(mfg, "Name"))),
                                  ("@DisplayOrder", _get(mfg, "DisplayOrder", 0) or 0)))
        # An id that names no manufacturer stays as it was, as on the database route.
        return _integer_reply(given if value is None else value)

    # -- orders -----------------------------------------------------------------------

    def submit_order(self, request, order):
        # An order that arrives a second time under the same Idempotency-Key
        # is the same order: its id again, no second row.
        key = (request.header("Idempotency-Key") or "").strip()
        with self.db.lock:
            self.db.conn.execute("CREATE TABLE IF NOT EXISTS WebOrderKey (Key TEXT PRIMARY KEY, OrderId INTEGER NOT NULL)")
            if key:
                known = self.db.q("SELECT OrderId FROM WebOrderKey WHERE Key = ?", (key,))
                if known:
                    return _integer_reply(known[0][0])
            reply = self._add_order(order)
            order_id = int(reply.body)
            when = _order_date(_get(order, "OrderDate", None))
            if when is not None:
                # The till's own time of sale, not the time the order arrived
                # (an order stored offline arrives hours later).
                self.db.conn.execute('UPDATE "Order" SET CreatedOn = ? WHERE Id = ?', (when, order_id))
            if key:
                self.db.conn.execute("INSERT INTO WebOrderKey (Key, OrderId) VALUES (?, ?)", (key, order_id))
            return reply

    def _add_order(self, order):
        payment, items = _get(order, "Payment"), _get(order, "OrderItems")
        if not isinstance(payment, dict) or not isinstance(items, list):
            raise BadRequest("an order needs its payment and its lines")
        lines = []
        for item in items:
            if not isinstance(item, dict):
                raise BadRequest("an order line is not an object")
            lines.append((_get(item, "Id", 0), _get(item, "Qty", 0), _get(item, "Price", 0.0)))
        pay = tuple(float(_get(payment, n, 0.0) or 0.0) for n in ("Total", "Cash", "Change", "OnCard")) + \
            tuple(bool(_get(payment, n, False)) for n in ("Debit", "Visa", "MasterCard", "Discover", "Amex", "Other"))
        outcome = self.call("DRUFT.AddPOSOrder", ("@ordersubTotal", float(_get(order, "OrderSubTotal", 0.0) or 0.0)),
                            ("@taxAmount", float(_get(order, "TaxAmount", 0.0) or 0.0)),
                            ("@tax", float(_get(order, "TaxRate", 1.0) or 1.0)),
                            ("@OrdItems", TableArg("DRUFT.OrderItems", lines)),
                            ("@payment", TableArg("DRUFT.Payment", [pay])), ("@OrdId", OUTPUT))
        return _integer_reply(outcome.outputs["@OrdId"][0])

    # -- customers ----------------------------------------------------------------------

    def customers(self):
        return json_reply(_customers(self.call("DRUFT.CustomersWithAddress")))

    @staticmethod
    def _customer_params(cust):
        return [("@FirstName", _text_or_empty(_get(cust, "FirstName"))), ("@LastName", _text_or_empty(_get(cust, "LastName"))),
                ("@Email", _text_or_empty(_get(cust, "Email"))), ("@Company", _text_or_empty(_get(cust, "Company"))),
                ("@Business", bool(_get(cust, "Business", False)))]

    def add_customer(self, cust):
        new_id = _scalar(self.call("DRUFT.NewCustomer", *self._customer_params(cust)))
        return json_reply(dict(cust, CustomerId=new_id or 0))

    def update_customer(self, cust):
        self.call("DRUFT.UpdateCustomer", *self._customer_params(cust), ("@custId", _get(cust, "CustomerId", 0)))
        return json_reply(cust)

    def save_address(self, adr):
        names = ("FirstName", "LastName", "Email", "Company", "Phone", "Fax", "Address1", "Address2", "City")
        params = [("@" + n, _text_or_empty(_get(adr, n))) for n in names]
        params += [("@PostalZip", _text_or_empty(_get(adr, "PostalCode"))),
                   ("@ProvinceState", _text_or_empty(_get(adr, "ProvinceState"))),
                   ("@Country", _text_or_empty(_get(adr, "Country"))), ("@adrId", _get(adr, "AddressId", -1))]
        address_id = _scalar(self.call("DRUFT.AddUpdateCustomerAddress", *params))
        return json_reply(dict(adr, AddressId=address_id or 0))
