#!/usr/bin/env python3
"""The shop's database behind the fake SQL Server.

A small shop's catalogue, customers and orders in SQLite, and one Python
function per DRUFT procedure (and per fixed text query) that the till calls.
The fake SQL Server hands every call over as it arrived: the procedure name,
the named parameters with their values (a table-valued parameter as a
TableArg), and gets back an Outcome (result sets with column names and SQL
types, output values) or a SqlError carrying SQL Server's number and text.

Standard library only. Run it directly to write a seeded database file:
    python3 shopdb.py --seed shop.sqlite
"""

import base64
import datetime as _dt
import random
import re
import sqlite3
import threading
from decimal import Decimal, ROUND_FLOOR, ROUND_HALF_EVEN, ROUND_HALF_UP, InvalidOperation

__all__ = ["ShopDatabase", "Column", "ResultSet", "Outcome", "TableArg",
           "SqlError", "ShopBackend", "seed", "normalize_procedure"]

SCALE4 = Decimal("0.0001")
CENT = Decimal("0.01")


# ---------------------------------------------------------------------------
# What goes in and out

class SqlError(Exception):
    """An error as SQL Server raises it: number, severity (class), state, text."""

    def __init__(self, number, message, severity=16, state=1, procedure=""):
        super().__init__(message)
        self.number = number
        self.message = message
        self.severity = severity
        self.state = state
        self.procedure = procedure


class Column:
    """A result column: name and SQL type text ("int", "nvarchar(400)",
    "decimal(18,4)", "float", "bit", "datetime", "varbinary(max)")."""

    def __init__(self, name, sqltype):
        self.name = name
        self.sqltype = sqltype

    def __repr__(self):
        return "Column(%r, %r)" % (self.name, self.sqltype)


class ResultSet:
    def __init__(self, columns, rows):
        self.columns = columns          # list of Column
        self.rows = [tuple(r) for r in rows]  # values: None, int, bool, float, str, Decimal, datetime, bytes

    def __repr__(self):
        return "ResultSet(%r, %d rows)" % ([c.name for c in self.columns], len(self.rows))


class Outcome:
    def __init__(self, result_sets=None, outputs=None, return_status=0, row_count=None):
        self.result_sets = result_sets or []
        self.outputs = outputs or {}    # "@Name" -> (value, sqltype)
        self.return_status = return_status
        self.row_count = row_count


class TableArg:
    """The value of a table-valued parameter: the table type's name and its
    rows, each a sequence of values by column position."""

    def __init__(self, type_name, rows):
        self.type_name = type_name
        self.rows = [tuple(r) for r in rows]

    def __repr__(self):
        return "TableArg(%r, %d rows)" % (self.type_name, len(self.rows))


OUTPUT = object()   # the value of an output parameter that the caller did not set


def normalize_procedure(name):
    """'[DRUFT].[NewProduct]', 'druft.NewProduct', 'dbo..x' -> 'druft.newproduct'."""
    parts = [p.strip().strip("[]\"") for p in name.strip().split(".")]
    parts = [p for p in parts if p]
    if len(parts) == 1:
        parts.insert(0, "dbo")
    return ".".join(parts[-2:]).lower()


def _param_key(name):
    return name.strip().lstrip("@").lower()


# ---------------------------------------------------------------------------
# Parameter types as a procedure declares them

def _to_int(v, sqlname):
    if isinstance(v, bool):
        return int(v)
    if isinstance(v, int):
        if not -2**31 <= v < 2**31:
            raise SqlError(8115, "Arithmetic overflow error converting expression to data type int.")
        return v
    if isinstance(v, (float, Decimal)):
        return int(v)
    if isinstance(v, str):
        try:
            return int(v.strip())
        except ValueError:
            raise SqlError(245, "Conversion failed when converting the nvarchar value '%s' to data type int." % v)
    raise SqlError(206, "Operand type clash: %s is incompatible with int" % sqlname)


def _to_bit(v, sqlname):
    if isinstance(v, (bool, int, float, Decimal)):
        return bool(v)
    if isinstance(v, str):
        s = v.strip().lower()
        if s in ("1", "true"):
            return True
        if s in ("0", "false"):
            return False
        raise SqlError(245, "Conversion failed when converting the nvarchar value '%s' to data type bit." % v)
    raise SqlError(206, "Operand type clash: %s is incompatible with bit" % sqlname)


def _to_decimal(v, sqlname):
    if isinstance(v, (bool, bytes, _dt.datetime)):
        raise SqlError(206, "Operand type clash: %s is incompatible with decimal" % sqlname)
    try:
        d = Decimal(str(v).strip()) if not isinstance(v, Decimal) else v
        return d.quantize(SCALE4, rounding=ROUND_HALF_EVEN)
    except (InvalidOperation, ValueError):
        raise SqlError(8114, "Error converting data type %s to numeric." % sqlname)


def _to_float(v, sqlname):
    if isinstance(v, (bool, bytes, _dt.datetime)):
        raise SqlError(206, "Operand type clash: %s is incompatible with float" % sqlname)
    try:
        return float(v)
    except ValueError:
        raise SqlError(8114, "Error converting data type %s to float." % sqlname)


def _to_text(length):
    def conv(v, sqlname):
        if isinstance(v, bytes):
            raise SqlError(206, "Operand type clash: varbinary is incompatible with nvarchar")
        s = v if isinstance(v, str) else str(v)
        return s[:length]   # a declared parameter length cuts silently
    return conv


def _to_datetime(v, sqlname):
    if isinstance(v, _dt.datetime):
        return v.replace(tzinfo=None)
    if isinstance(v, _dt.date):
        return _dt.datetime(v.year, v.month, v.day)
    if isinstance(v, str):
        try:
            return _dt.datetime.fromisoformat(v.strip())
        except ValueError:
            raise SqlError(241, "Conversion failed when converting date and/or time from character string.")
    raise SqlError(206, "Operand type clash: %s is incompatible with datetime" % sqlname)


def _to_binary(v, sqlname):
    if isinstance(v, (bytes, bytearray, memoryview)):
        return bytes(v)
    raise SqlError(257, "Implicit conversion from data type %s to varbinary(max) is not allowed. "
                        "Use the CONVERT function to run this query." % sqlname)


_CONVERTERS = {
    "int": _to_int, "bit": _to_bit, "decimal": _to_decimal, "float": _to_float,
    "datetime": _to_datetime, "varbinary": _to_binary,
}


def _converter(sqltype):
    m = re.match(r"nvarchar\((\d+|max)\)", sqltype)
    if m:
        return _to_text(10**9 if m.group(1) == "max" else int(m.group(1)))
    return _CONVERTERS[sqltype]


def _sqlname(v):
    """The SQL type name that a received value stands for, for error texts."""
    if isinstance(v, bool):
        return "bit"
    if isinstance(v, int):
        return "int"
    if isinstance(v, float):
        return "float"
    if isinstance(v, Decimal):
        return "decimal"
    if isinstance(v, (bytes, bytearray)):
        return "varbinary"
    if isinstance(v, _dt.datetime):
        return "datetime"
    if isinstance(v, TableArg):
        return v.type_name
    return "nvarchar"


# Table types: the columns in declared order.
TABLE_TYPES = {
    "druft.orderitems": ("DRUFT.OrderItems", [("Id", "int"), ("Qty", "int"), ("Price", "decimal")]),
    "druft.payment": ("DRUFT.Payment", [
        ("Total", "float"), ("Cash", "float"), ("Change", "float"), ("OnCard", "float"),
        ("Debit", "bit"), ("Visa", "bit"), ("MasterCard", "bit"), ("Discover", "bit"),
        ("Amex", "bit"), ("Other", "bit")]),
}

_REQUIRED = object()
_PROCEDURES = {}


def procedure(name, *params):
    """Registers a procedure body. params: (name, sqltype[, default]) with
    sqltype "table:<type>" for a READONLY table and "int output" for an output."""
    def register(fn):
        _PROCEDURES[normalize_procedure(name)] = (name, list(params), fn)
        return fn
    return register


def _money(v):
    return None if v is None else Decimal(v)


# ---------------------------------------------------------------------------
# The database

SCHEMA = """
CREATE TABLE Category (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT NOT NULL,
    ParentCategoryId INTEGER NOT NULL DEFAULT 0,
    DisplayOrder INTEGER NOT NULL DEFAULT 0,
    Published INTEGER NOT NULL DEFAULT 1,
    Deleted INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE Manufacturer (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT NOT NULL,
    DisplayOrder INTEGER NOT NULL DEFAULT 0,
    Published INTEGER NOT NULL DEFAULT 1,
    Deleted INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE Product (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT NOT NULL,
    ShortDescription TEXT,
    Sku TEXT,
    Gtin TEXT,
    Published INTEGER NOT NULL DEFAULT 1,
    Deleted INTEGER NOT NULL DEFAULT 0,
    MarkAsNew INTEGER NOT NULL DEFAULT 0,
    HasTierPrices INTEGER NOT NULL DEFAULT 0,
    StockQuantity INTEGER NOT NULL DEFAULT 0,
    MinStockQuantity INTEGER NOT NULL DEFAULT 0,
    Price DECTEXT NOT NULL DEFAULT '0.0000',
    OldPrice DECTEXT NOT NULL DEFAULT '0.0000',
    IsTaxExempt INTEGER NOT NULL DEFAULT 0,
    CreatedOnUtc TIMESTAMP NOT NULL,
    UpdatedOnUtc TIMESTAMP NOT NULL
);
-- A GTIN identifies one live product; deleted ones and products without a code do not count.
CREATE UNIQUE INDEX IX_Product_Gtin ON Product (Gtin) WHERE Deleted = 0 AND Gtin IS NOT NULL AND Gtin <> '';
CREATE TABLE TierPrice (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    ProductId INTEGER NOT NULL REFERENCES Product(Id),
    Quantity INTEGER NOT NULL,
    Price DECTEXT NOT NULL
);
CREATE INDEX IX_TierPrice_ProductId ON TierPrice (ProductId);
CREATE TABLE ProductUoM (
    ProductId INTEGER PRIMARY KEY REFERENCES Product(Id),
    UoM TEXT
);
CREATE TABLE Product_Category_Mapping (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    ProductId INTEGER NOT NULL REFERENCES Product(Id),
    CategoryId INTEGER NOT NULL REFERENCES Category(Id),
    DisplayOrder INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_PCM_Category ON Product_Category_Mapping (CategoryId);
CREATE TABLE Product_Manufacturer_Mapping (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    ProductId INTEGER NOT NULL REFERENCES Product(Id),
    ManufacturerId INTEGER NOT NULL REFERENCES Manufacturer(Id),
    DisplayOrder INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_PMM_Manufacturer ON Product_Manufacturer_Mapping (ManufacturerId);
CREATE TABLE Picture (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    ProductId INTEGER NOT NULL REFERENCES Product(Id),
    PictureBinary BLOB NOT NULL,
    DisplayOrder INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE Customer (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    FirstName TEXT,
    LastName TEXT,
    Email TEXT,
    Company TEXT,
    Business INTEGER NOT NULL DEFAULT 0,
    CreatedOnUtc TIMESTAMP NOT NULL
);
CREATE TABLE Address (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    FirstName TEXT, LastName TEXT, Email TEXT, Company TEXT,
    Country TEXT, ProvinceState TEXT, City TEXT,
    Address1 TEXT, Address2 TEXT, ZipPostalCode TEXT,
    PhoneNumber TEXT, FaxNumber TEXT
);
CREATE TABLE CustomerAddresses (
    Customer_Id INTEGER NOT NULL REFERENCES Customer(Id),
    Address_Id INTEGER NOT NULL REFERENCES Address(Id),
    PRIMARY KEY (Customer_Id, Address_Id)
);
CREATE TABLE "Order" (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    CustomOrderNumber TEXT NOT NULL DEFAULT '',
    CustomerId INTEGER NOT NULL DEFAULT 0,
    OrderSubtotal DECTEXT NOT NULL,
    OrderTax DECTEXT NOT NULL,
    TaxRate DECTEXT NOT NULL,
    OrderTotal DECTEXT NOT NULL,
    CreatedOn TIMESTAMP NOT NULL
);
CREATE INDEX IX_Order_CreatedOn ON "Order" (CreatedOn);
CREATE TABLE OrderItem (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    OrderId INTEGER NOT NULL REFERENCES "Order"(Id),
    ProductId INTEGER NOT NULL REFERENCES Product(Id),
    Quantity INTEGER NOT NULL,
    UnitPriceExclTax DECTEXT NOT NULL,
    UnitTax DECTEXT NOT NULL,
    UnitPriceInclTax DECTEXT NOT NULL,
    PriceExclTax DECTEXT NOT NULL,
    TaxAmount DECTEXT NOT NULL,
    PriceInclTax DECTEXT NOT NULL
);
CREATE INDEX IX_OrderItem_OrderId ON OrderItem (OrderId);
CREATE TABLE OrderPayment (
    OrderId INTEGER PRIMARY KEY REFERENCES "Order"(Id),
    Total REAL, Cash REAL, Change REAL, OnCard REAL,
    Debit INTEGER, Visa INTEGER, MasterCard INTEGER, Discover INTEGER, Amex INTEGER, Other INTEGER
);
"""

def _adapt_decimal(d):
    return str(d.quantize(SCALE4, rounding=ROUND_HALF_EVEN))


sqlite3.register_adapter(Decimal, _adapt_decimal)
sqlite3.register_converter("DECTEXT", lambda b: Decimal(b.decode()))
sqlite3.register_adapter(_dt.datetime, lambda d: d.isoformat(sep=" ", timespec="milliseconds"))
sqlite3.register_converter("TIMESTAMP", lambda b: _dt.datetime.fromisoformat(b.decode()))


class ShopDatabase:
    """One shop database. Calls are serialised: the fake serves each client
    connection on its own thread."""

    def __init__(self, path=":memory:", clock=None):
        self.conn = sqlite3.connect(path, detect_types=sqlite3.PARSE_DECLTYPES,
                                    check_same_thread=False, isolation_level=None)
        self.conn.execute("PRAGMA foreign_keys = ON")
        self.lock = threading.RLock()
        # The server's clock, GETDATE(): local time. Tests may pin it.
        self.clock = clock or _dt.datetime.now
        if not self.conn.execute("SELECT name FROM sqlite_master WHERE name='Product'").fetchone():
            self.conn.executescript(SCHEMA)

    # -- entry points for the fake ------------------------------------------------

    def has_procedure(self, name):
        return normalize_procedure(name) in _PROCEDURES

    def call(self, name, params):
        """Runs a procedure. params: sequence of (name, value) in the order
        received, or a dict; an output parameter's value may be OUTPUT or its
        input value. Returns an Outcome or raises SqlError."""
        key = normalize_procedure(name)
        if key not in _PROCEDURES:
            raise SqlError(2812, "Could not find stored procedure '%s'." % name.strip(), severity=16, state=62)
        proc_name, decl, body = _PROCEDURES[key]
        items = list(params.items()) if isinstance(params, dict) else list(params)
        args = self._bind(proc_name, decl, items)
        with self.lock:
            self.conn.execute("BEGIN")
            try:
                outcome = body(self, **args)
                self.conn.execute("COMMIT")
            except BaseException:
                self.conn.execute("ROLLBACK")
                raise
        return outcome or Outcome()

    def query(self, text):
        """Runs one of the fixed text queries that the till sends."""
        norm = " ".join(text.replace("[", "").replace("]", "").split()).rstrip(";").lower()
        if norm == "select * from druft.categories":
            with self.lock:
                return Outcome([self._categories()])
        if norm.startswith("select top 1 routine_name from information_schema.routines"):
            m = re.search(r"routine_schema\s*=\s*'([^']*)'", norm)
            schema = m.group(1) if m else ""
            rows = [(n.split(".")[1],) for n, _, _ in sorted(_PROCEDURES.values())
                    if n.split(".")[0].lower() == schema][:1]
            return Outcome([ResultSet([Column("ROUTINE_NAME", "nvarchar(128)")], rows)])
        raise SqlError(102, "Incorrect syntax near '%s'." % text.strip()[:30])

    # -- binding ------------------------------------------------------------------

    def _bind(self, proc_name, decl, items):
        declared = {_param_key(d[0]): d for d in decl}
        given = {}
        for pname, value in items:
            k = _param_key(pname)
            if k not in declared:
                raise SqlError(8145, "@%s is not a parameter for procedure %s." % (pname.lstrip("@"), proc_name.split(".")[1]),
                               procedure=proc_name)
            if k in given:
                raise SqlError(8143, "Parameter '@%s' was supplied multiple times." % pname.lstrip("@"))
            given[k] = value
        args = {}
        for d in decl:
            pname, sqltype = d[0], d[1]
            k = _param_key(pname)
            pyname = pname.lstrip("@")
            if k not in given:
                if len(d) > 2 or sqltype.endswith("output"):
                    args[pyname] = d[2] if len(d) > 2 else None
                    continue
                raise SqlError(201, "Procedure or function '%s' expects parameter '%s', which was not supplied."
                               % (proc_name.split(".")[1], pname), state=4, procedure=proc_name)
            value = given[k]
            if sqltype.startswith("table:"):
                args[pyname] = self._bind_table(sqltype[6:], pname, value)
            elif value is None or value is OUTPUT:
                args[pyname] = None
            else:
                base = sqltype.replace(" output", "")
                args[pyname] = _converter(base)(value, _sqlname(value))
        return args

    def _bind_table(self, type_key, pname, value):
        type_name, columns = TABLE_TYPES[type_key]
        if not isinstance(value, TableArg):
            raise SqlError(206, "Operand type clash: %s is incompatible with %s" % (_sqlname(value), type_name))
        if normalize_procedure(value.type_name) != type_key:
            raise SqlError(206, "Operand type clash: %s is incompatible with %s" % (value.type_name, type_name))
        rows = []
        for r in value.rows:
            if len(r) != len(columns):
                raise SqlError(213, "Column name or number of supplied values does not match table definition.")
            rows.append(tuple(None if v is None else _converter(t)(v, _sqlname(v))
                              for v, (_, t) in zip(r, columns)))
        return rows

    # -- helpers for the bodies ---------------------------------------------------

    def q(self, sql, args=()):
        return self.conn.execute(sql, args).fetchall()

    def ex(self, sql, args=()):
        try:
            return self.conn.execute(sql, args)
        except sqlite3.IntegrityError as e:
            raise self._integrity_error(e, args)

    def _integrity_error(self, e, args):
        text = str(e)
        if "UNIQUE" in text and "Gtin" in text:
            dup = next((a for a in args if isinstance(a, str) and a and self.q(
                "SELECT 1 FROM Product WHERE Gtin = ? AND Deleted = 0", (a,))), "")
            return SqlError(2601, "Cannot insert duplicate key row in object 'DRUFT.Product' with unique index "
                                  "'IX_Product_Gtin'. The duplicate key value is (%s)." % dup, severity=14, state=1)
        if "FOREIGN KEY" in text:
            return SqlError(547, "The statement conflicted with a FOREIGN KEY constraint. "
                                 "The conflict occurred in database 'Shop'.", state=0)
        if "NOT NULL" in text:
            col = text.split(":")[-1].strip()
            return SqlError(515, "Cannot insert the value NULL into column '%s'; column does not allow nulls. "
                                 "INSERT fails." % col.split(".")[-1], state=2)
        return SqlError(50000, text)

    def now(self):
        return self.clock().replace(tzinfo=None)

    def _product_exists(self, pid):
        return bool(self.q("SELECT 1 FROM Product WHERE Id = ? AND Deleted = 0", (pid,)))

    def _refresh_tier_flag(self, pid):
        self.ex("UPDATE Product SET HasTierPrices = EXISTS (SELECT 1 FROM TierPrice WHERE ProductId = ?) WHERE Id = ?",
                (pid, pid))

    def _link_product(self, mapping, owner_column, product_id, owner_id):
        # A product sits in one category and with one manufacturer at the till.
        if self.q("SELECT 1 FROM %s WHERE ProductId = ?" % mapping, (product_id,)):
            self.ex("UPDATE %s SET %s = ? WHERE ProductId = ?" % (mapping, owner_column), (owner_id, product_id))
        else:
            self.ex("INSERT INTO %s (ProductId, %s) VALUES (?, ?)" % (mapping, owner_column), (product_id, owner_id))

    def _product_counts(self, mapping, owner_column, owner_ref):
        """The two counts of an owner's products: all live ones, and the published among them."""
        base = ("(SELECT COUNT(*) FROM %s x JOIN Product p ON p.Id = x.ProductId WHERE x.%s = %s AND p.Deleted = 0"
                % (mapping, owner_column, owner_ref))
        return base + "), " + base + " AND p.Published = 1)"

    # -- shared result shapes ----------------------------------------------------

    PRODUCT_COLUMNS = [
        Column("ProductId", "int"), Column("Name", "nvarchar(400)"), Column("ShortDescription", "nvarchar(max)"),
        Column("Sku", "nvarchar(400)"), Column("Gtin", "nvarchar(400)"), Column("Active", "bit"),
        Column("MarkAsnew", "bit"), Column("HasTierPrices", "bit"), Column("StockQuantity", "int"),
        Column("MinStockQuantity", "int"), Column("Price", "decimal(18,4)"), Column("OldPrice", "decimal(18,4)"),
        Column("IsTaxExempt", "bit"), Column("ImageBinary", "varbinary(max)"),
    ]
    TIER_COLUMNS = [Column("Id", "int"), Column("ProductId", "int"), Column("Quantity", "int"),
                    Column("Price", "decimal(18,4)")]

    def _product_sets(self, where, args, with_images):
        image = ("(SELECT PictureBinary FROM Picture pic WHERE pic.ProductId = p.Id "
                 "ORDER BY pic.DisplayOrder, pic.Id DESC LIMIT 1)") if with_images else "NULL"
        rows = self.q(
            "SELECT p.Id, p.Name, p.ShortDescription, p.Sku, p.Gtin, p.Published, p.MarkAsNew, p.HasTierPrices, "
            "p.StockQuantity, p.MinStockQuantity, p.Price, p.OldPrice, p.IsTaxExempt, " + image +
            " FROM Product p WHERE p.Deleted = 0" + where + " ORDER BY p.Name, p.Id", args)
        rows = [r[:5] + (bool(r[5]), bool(r[6]), bool(r[7])) + r[8:12] + (bool(r[12]), r[13]) for r in rows]
        tiers = self.q(
            "SELECT t.Id, t.ProductId, t.Quantity, t.Price FROM TierPrice t JOIN Product p ON p.Id = t.ProductId "
            "WHERE p.Deleted = 0" + where + " ORDER BY t.ProductId, t.Id", args)
        return ResultSet(self.PRODUCT_COLUMNS, rows), ResultSet(self.TIER_COLUMNS, tiers)

    # The category -1 is the shop's own: the live products that sit in no category.
    NO_CATEGORY = -1

    def _categories(self):
        rows = self.q(
            "SELECT c.Id, c.Name, c.ParentCategoryId, "
            + self._product_counts("Product_Category_Mapping", "CategoryId", "c.Id") +
            ", c.DisplayOrder FROM Category c WHERE c.Deleted = 0")
        loose = "FROM Product p WHERE p.Deleted = 0 AND p.Id NOT IN (SELECT ProductId FROM Product_Category_Mapping)"
        total = self.q("SELECT COUNT(*) " + loose)[0][0]
        published = self.q("SELECT COUNT(*) " + loose + " AND p.Published = 1")[0][0]
        rows.append((self.NO_CATEGORY, "No category", 0, total, published, 9999))
        return ResultSet([Column("Id", "int"), Column("Name", "nvarchar(400)"), Column("ParentCategoryId", "int"),
                          Column("Total", "int"), Column("Active", "int"), Column("DisplayOrder", "int")], rows)


# ---------------------------------------------------------------------------
# Products

def _scalar(name, value, sqltype="int"):
    return Outcome([ResultSet([Column(name, sqltype)], [(value,)])])


@procedure("DRUFT.ProductsForPOS", ("@withImages", "bit", False))
def _products_for_pos(db, withImages):
    products, tiers = db._product_sets("", (), withImages)
    units = db.q("SELECT u.ProductId, u.UoM FROM ProductUoM u JOIN Product p ON p.Id = u.ProductId "
                 "WHERE p.Deleted = 0 ORDER BY u.ProductId")
    return Outcome([products, tiers, ResultSet([Column("ProductId", "int"), Column("UoM", "nvarchar(50)")], units)])


@procedure("DRUFT.NewProduct", ("@Name", "nvarchar(400)"), ("@Sku", "nvarchar(400)"), ("@Gtin", "nvarchar(400)"),
           ("@TaxExempt", "bit"), ("@Price", "decimal"))
def _new_product(db, Name, Sku, Gtin, TaxExempt, Price):
    now = db.now()
    cur = db.ex("INSERT INTO Product (Name, Sku, Gtin, IsTaxExempt, Price, Published, StockQuantity, "
                "CreatedOnUtc, UpdatedOnUtc) VALUES (?, ?, ?, ?, ?, 1, 0, ?, ?)",
                (Name, Sku, Gtin, bool(TaxExempt), Price if Price is not None else Decimal(0), now, now))
    return _scalar("Id", cur.lastrowid)


@procedure("DRUFT.UpdateProduct", ("@ProductId", "int"), ("@Name", "nvarchar(400)"), ("@Sku", "nvarchar(400)"),
           ("@Gtin", "nvarchar(400)"), ("@StockQty", "int"), ("@MinStockQty", "int"), ("@Active", "bit"),
           ("@MarkAsNew", "bit"), ("@TaxEmpt", "bit"), ("@Price", "decimal"), ("@OldPrice", "decimal"),
           ("@UoM", "nvarchar(50)", None))
def _update_product(db, ProductId, Name, Sku, Gtin, StockQty, MinStockQty, Active, MarkAsNew, TaxEmpt, Price,
                    OldPrice, UoM):
    db.ex("UPDATE Product SET Name = ?, Sku = ?, Gtin = ?, StockQuantity = ?, MinStockQuantity = ?, Published = ?, "
          "MarkAsNew = ?, IsTaxExempt = ?, Price = ?, OldPrice = ?, UpdatedOnUtc = ? WHERE Id = ?",
          (Name, Sku, Gtin, StockQty or 0, MinStockQty or 0, bool(Active), bool(MarkAsNew), bool(TaxEmpt),
           Price if Price is not None else Decimal(0), OldPrice if OldPrice is not None else Decimal(0),
           db.now(), ProductId))
    # A product is sold by weight while it has a unit; an empty unit ends that.
    if UoM:
        db.ex("INSERT INTO ProductUoM (ProductId, UoM) SELECT Id, ? FROM Product WHERE Id = ? "
              "ON CONFLICT(ProductId) DO UPDATE SET UoM = excluded.UoM", (UoM, ProductId))
    else:
        db.ex("DELETE FROM ProductUoM WHERE ProductId = ?", (ProductId,))


@procedure("DRUFT.DeleteProduct", ("@productId", "int"))
def _delete_product(db, productId):
    # Sold products stay for the reports; the product only leaves the catalogue.
    db.ex("UPDATE Product SET Deleted = 1, Published = 0, UpdatedOnUtc = ? WHERE Id = ?", (db.now(), productId))
    db.ex("DELETE FROM Product_Category_Mapping WHERE ProductId = ?", (productId,))
    db.ex("DELETE FROM Product_Manufacturer_Mapping WHERE ProductId = ?", (productId,))


@procedure("DRUFT.GetProductImage", ("@productId", "int"))
def _get_product_image(db, productId):
    rows = db.q("SELECT PictureBinary FROM Picture WHERE ProductId = ? ORDER BY DisplayOrder, Id DESC LIMIT 1",
                (productId,))
    return Outcome([ResultSet([Column("PictureBinary", "varbinary(max)")], rows)])


@procedure("DRUFT.AddPicture", ("@productId", "int"), ("@picbin", "varbinary"))
def _add_picture(db, productId, picbin):
    if picbin is None:
        raise SqlError(515, "Cannot insert the value NULL into column 'PictureBinary', table 'Shop.DRUFT.Picture'; "
                            "column does not allow nulls. INSERT fails.", state=2)
    # The new picture becomes the product's picture; older ones move back.
    db.ex("UPDATE Picture SET DisplayOrder = DisplayOrder + 1 WHERE ProductId = ?", (productId,))
    db.ex("INSERT INTO Picture (ProductId, PictureBinary, DisplayOrder) VALUES (?, ?, 0)", (productId, picbin))


@procedure("DRUFT.UpdatePrdGTIN", ("@ProductId", "int"), ("@GTIN", "nvarchar(400)"))
def _update_gtin(db, ProductId, GTIN):
    db.ex("UPDATE Product SET Gtin = ?, UpdatedOnUtc = ? WHERE Id = ?", (GTIN, db.now(), ProductId))


@procedure("DRUFT.AddTierPrice", ("@productId", "int"), ("@qty", "int"), ("@price", "decimal"))
def _add_tier_price(db, productId, qty, price):
    cur = db.ex("INSERT INTO TierPrice (ProductId, Quantity, Price) VALUES (?, ?, ?)", (productId, qty, price))
    db._refresh_tier_flag(productId)
    return _scalar("Id", cur.lastrowid)


@procedure("DRUFT.UpdateTierPrice", ("@tpId", "int"), ("@qty", "int"), ("@price", "decimal"))
def _update_tier_price(db, tpId, qty, price):
    db.ex("UPDATE TierPrice SET Quantity = ?, Price = ? WHERE Id = ?", (qty, price, tpId))


@procedure("DRUFT.DeleteTierPrice", ("@tpId", "int"))
def _delete_tier_price(db, tpId):
    owner = db.q("SELECT ProductId FROM TierPrice WHERE Id = ?", (tpId,))
    db.ex("DELETE FROM TierPrice WHERE Id = ?", (tpId,))
    if owner:
        db._refresh_tier_flag(owner[0][0])


# ---------------------------------------------------------------------------
# Categories and manufacturers

@procedure("DRUFT.ProductsByCategoryId", ("@CtgId", "int"))
def _products_by_category(db, CtgId):
    if CtgId == ShopDatabase.NO_CATEGORY:
        products, tiers = db._product_sets(" AND p.Id NOT IN (SELECT ProductId FROM Product_Category_Mapping)", (),
                                           False)
        return Outcome([products, tiers])
    products, tiers = db._product_sets(
        " AND p.Id IN (SELECT ProductId FROM Product_Category_Mapping WHERE CategoryId = ?)", (CtgId,), False)
    return Outcome([products, tiers])


@procedure("DRUFT.AddCategory", ("@ParentId", "int"), ("@CtgName", "nvarchar(400)"))
def _add_category(db, ParentId, CtgName):
    cur = db.ex("INSERT INTO Category (Name, ParentCategoryId) VALUES (?, ?)", (CtgName, ParentId or 0))
    return _scalar("Id", cur.lastrowid)


@procedure("DRUFT.DeleteCategory", ("@CtgId", "int"))
def _delete_category(db, CtgId):
    parent = db.q("SELECT ParentCategoryId FROM Category WHERE Id = ?", (CtgId,))
    if not parent:
        return
    # Subcategories move up to the deleted one's parent rather than vanish.
    db.ex("UPDATE Category SET ParentCategoryId = ? WHERE ParentCategoryId = ?", (parent[0][0], CtgId))
    db.ex("DELETE FROM Product_Category_Mapping WHERE CategoryId = ?", (CtgId,))
    db.ex("UPDATE Category SET Deleted = 1 WHERE Id = ?", (CtgId,))


@procedure("DRUFT.AddUpdateProductCategory", ("@ProductId", "int"), ("@CtgId", "int"))
def _link_category(db, ProductId, CtgId):
    if CtgId == ShopDatabase.NO_CATEGORY:
        db.ex("DELETE FROM Product_Category_Mapping WHERE ProductId = ?", (ProductId,))
        return
    db._link_product("Product_Category_Mapping", "CategoryId", ProductId, CtgId)


@procedure("DRUFT.GetManufacturers")
def _get_manufacturers(db):
    rows = db.q(
        "SELECT m.Id, m.Name, m.DisplayOrder, "
        + db._product_counts("Product_Manufacturer_Mapping", "ManufacturerId", "m.Id") +
        " FROM Manufacturer m WHERE m.Deleted = 0 ORDER BY m.DisplayOrder, m.Name")
    return Outcome([ResultSet([Column("Id", "int"), Column("Name", "nvarchar(400)"), Column("DisplayOrder", "int"),
                               Column("TotalCount", "int"), Column("PublishedCount", "int")], rows)])


@procedure("DRUFT.ProductsByManufacturerId", ("@MfgId", "int"))
def _products_by_manufacturer(db, MfgId):
    products, tiers = db._product_sets(
        " AND p.Id IN (SELECT ProductId FROM Product_Manufacturer_Mapping WHERE ManufacturerId = ?)", (MfgId,), False)
    return Outcome([products, tiers])


@procedure("DRUFT.AddUpdateManufacturerWithDisplayOrder", ("@id", "int"), ("@Name", "nvarchar(400)"),
           ("@DisplayOrder", "int"))
def _save_manufacturer(db, id, Name, DisplayOrder):
    if id and id > 0:
        cur = db.ex("UPDATE Manufacturer SET Name = ?, DisplayOrder = ? WHERE Id = ? AND Deleted = 0",
                    (Name, DisplayOrder or 0, id))
        # An id that names no manufacturer gets nothing back.
        return _scalar("Id", id if cur.rowcount else None)
    cur = db.ex("INSERT INTO Manufacturer (Name, DisplayOrder) VALUES (?, ?)", (Name, DisplayOrder or 0))
    return _scalar("Id", cur.lastrowid)


@procedure("DRUFT.DeleteManufacturer", ("@id", "int"))
def _delete_manufacturer(db, id):
    db.ex("DELETE FROM Product_Manufacturer_Mapping WHERE ManufacturerId = ?", (id,))
    db.ex("UPDATE Manufacturer SET Deleted = 1 WHERE Id = ?", (id,))


@procedure("DRUFT.AddUpdateProductManufacturer", ("@ProductId", "int"), ("@MfgId", "int"))
def _link_manufacturer(db, ProductId, MfgId):
    db._link_product("Product_Manufacturer_Mapping", "ManufacturerId", ProductId, MfgId)


# ---------------------------------------------------------------------------
# Orders

def _allocate(total_cents, weights):
    """Splits total_cents over the weights in proportion, in whole cents that add up
    to the total exactly (largest remainders get the odd cents)."""
    if not weights:
        return []
    weights = [abs(w) for w in weights]
    whole = sum(weights)
    if whole == 0:
        weights, whole = [Decimal(1)] * len(weights), Decimal(len(weights))
    shares = [Decimal(total_cents) * w / whole for w in weights]
    cents = [int(sh.to_integral_value(rounding=ROUND_FLOOR)) for sh in shares]
    left = total_cents - sum(cents)
    order = sorted(range(len(shares)), key=lambda i: (-(shares[i] - cents[i]), i))
    for i in order[:left]:
        cents[i] += 1
    return cents


def _cents(d):
    return int((d * 100).to_integral_value(rounding=ROUND_HALF_EVEN))


@procedure("DRUFT.AddPOSOrder", ("@ordersubTotal", "float"), ("@taxAmount", "float"), ("@tax", "float"),
           ("@OrdItems", "table:druft.orderitems"), ("@payment", "table:druft.payment"), ("@OrdId", "int output"))
def _add_pos_order(db, ordersubTotal, taxAmount, tax, OrdItems, payment, OrdId):
    if not payment:
        raise SqlError(50000, "An order needs its payment.", state=1, procedure="AddPOSOrder")
    rate = _to_decimal(tax if tax is not None else 1.0, "float")
    # The till sends what it charged: "@ordersubTotal" is the sum of its lines with tax
    # already in, "@taxAmount" the tax within it.
    total = _to_decimal(ordersubTotal or 0.0, "float")
    tax_amount = _to_decimal(taxAmount or 0.0, "float")
    cur = db.ex('INSERT INTO "Order" (OrderSubtotal, OrderTax, TaxRate, OrderTotal, CreatedOn) VALUES (?, ?, ?, ?, ?)',
                (total - tax_amount, tax_amount, rate, total, db.now()))
    order_id = cur.lastrowid
    db.ex('UPDATE "Order" SET CustomOrderNumber = ? WHERE Id = ?', ("POS-%06d" % order_id, order_id))
    lines = []
    for pid, qty, price in OrdItems:
        exempt = db.q("SELECT IsTaxExempt FROM Product WHERE Id = ?", (pid,))
        if not exempt:
            raise SqlError(547, "The INSERT statement conflicted with the FOREIGN KEY constraint "
                                "\"FK_OrderItem_Product\". The conflict occurred in database \"Shop\", "
                                "table \"DRUFT.Product\", column 'Id'.", state=0, procedure="AddPOSOrder")
        lines.append((pid, qty or 0, price if price is not None else Decimal(0), bool(exempt[0][0])))
    # The lines' books add up to the cent to what the till charged: the amount before
    # tax is split over the lines by their price × quantity (the same amounts, unless
    # quantity prices made the till charge less), the tax over the taxable lines.
    excl = _allocate(_cents(total - tax_amount), [price * qty for _, qty, price, _ in lines])
    taxable = [i for i, line in enumerate(lines) if not line[3]] or list(range(len(lines)))
    tax_cents = [0] * len(lines)
    for i, c in zip(taxable, _allocate(_cents(tax_amount), [Decimal(excl[i]) for i in taxable])):
        tax_cents[i] = c
    for (pid, qty, price, _), e, t in zip(lines, excl, tax_cents):
        line_excl, line_tax = Decimal(e) / 100, Decimal(t) / 100
        per = Decimal(qty) if qty else Decimal(1)
        db.ex("INSERT INTO OrderItem (OrderId, ProductId, Quantity, UnitPriceExclTax, UnitTax, UnitPriceInclTax, "
              "PriceExclTax, TaxAmount, PriceInclTax) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
              (order_id, pid, qty, line_excl / per, line_tax / per, (line_excl + line_tax) / per,
               line_excl, line_tax, line_excl + line_tax))
        db.ex("UPDATE Product SET StockQuantity = StockQuantity - ? WHERE Id = ?", (qty, pid))
    p = payment[0]
    # Payment amounts are money to the cent, as a decimal(18,2) column keeps them (the
    # till sends the amount due unrounded: 8.99539... for a $9.00 sale).
    money = tuple(None if v is None else float(Decimal(repr(float(v))).quantize(CENT, rounding=ROUND_HALF_UP))
                  for v in p[:4])
    db.ex("INSERT INTO OrderPayment (OrderId, Total, Cash, Change, OnCard, Debit, Visa, MasterCard, Discover, Amex, "
          "Other) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", (order_id,) + money + tuple(p[4:]))
    return Outcome(outputs={"@OrdId": (order_id, "int")})


# ---------------------------------------------------------------------------
# Reports

def _dec(v):
    return Decimal(v).quantize(SCALE4, rounding=ROUND_HALF_EVEN)


@procedure("DRUFT.SalesReport", ("@forDate", "datetime"), ("@toDate", "datetime"))
def _sales_report(db, forDate, toDate):
    columns = [Column("ProductId", "int"), Column("ProductName", "nvarchar(400)"), Column("Sku", "nvarchar(400)"),
               Column("Gtin", "nvarchar(400)"), Column("CurrentUnitPrice", "decimal(18,4)"),
               Column("OrderCount", "int"), Column("UnitsSold", "int"), Column("AvgPrice", "decimal(18,4)"),
               Column("AvgPriceInclTax", "decimal(18,4)"), Column("Sales", "decimal(18,4)"),
               Column("Tax", "decimal(18,4)"), Column("TotalSales", "decimal(18,4)")]
    lines = db.q('SELECT i.ProductId, p.Name, p.Sku, p.Gtin, p.Price, i.OrderId, i.Quantity, i.PriceExclTax, '
                 'i.TaxAmount, i.PriceInclTax FROM OrderItem i JOIN "Order" o ON o.Id = i.OrderId '
                 'JOIN Product p ON p.Id = i.ProductId WHERE o.CreatedOn >= ? AND o.CreatedOn <= ? '
                 'ORDER BY i.Id', (forDate, toDate))
    by_product = {}
    for pid, name, sku, gtin, current, oid, qty, sales, tax, total in lines:
        r = by_product.setdefault(pid, {"info": (name, sku, gtin, current), "orders": set(), "units": 0,
                                        "sales": Decimal(0), "tax": Decimal(0), "total": Decimal(0)})
        r["orders"].add(oid)
        r["units"] += qty
        r["sales"] += sales
        r["tax"] += tax
        r["total"] += total
    rows = []
    for pid, r in by_product.items():
        units = r["units"]
        avg = _dec(r["sales"] / units) if units else None
        avg_incl = _dec(r["total"] / units) if units else None
        name, sku, gtin, current = r["info"]
        rows.append((pid, name, sku, gtin, current, len(r["orders"]), units, avg, avg_incl,
                     r["sales"], r["tax"], r["total"]))
    rows.sort(key=lambda row: (-row[11], row[1] or ""))   # best sellers first
    return Outcome([ResultSet(columns, rows)])


@procedure("DRUFT.OrderSummary", ("@forDate", "datetime"), ("@toDate", "datetime"))
def _order_summary(db, forDate, toDate):
    columns = [Column("OrderId", "int"), Column("CustomOrderNumber", "nvarchar(max)"), Column("Orderdate", "datetime"),
               Column("Id", "int"), Column("ProductId", "int"), Column("ProductName", "nvarchar(400)"),
               Column("Sku", "nvarchar(400)"), Column("Gtin", "nvarchar(400)"), Column("CurrentPrice", "decimal(18,4)"),
               Column("Quantity", "int"), Column("UnitPrice", "decimal(18,4)"), Column("UnitTax", "decimal(18,4)"),
               Column("UnitPriceInclTax", "decimal(18,4)"), Column("Price", "decimal(18,4)"),
               Column("TaxAmount", "decimal(18,4)"), Column("PriceInclTax", "decimal(18,4)"),
               Column("PaymentTotal", "decimal(18,4)"), Column("Cash", "decimal(18,4)"),
               Column("OnCard", "decimal(18,4)"), Column("Change", "decimal(18,4)"), Column("Debit", "bit"),
               Column("Visa", "bit"), Column("MasterCard", "bit"), Column("Amex", "bit"), Column("Other", "bit"),
               Column("Discover", "bit")]
    rows = db.q('SELECT o.Id, o.CustomOrderNumber, o.CreatedOn, i.Id, i.ProductId, p.Name, p.Sku, p.Gtin, p.Price, '
                'i.Quantity, i.UnitPriceExclTax, i.UnitTax, i.UnitPriceInclTax, i.PriceExclTax, i.TaxAmount, '
                'i.PriceInclTax, pay.Total, pay.Cash, pay.OnCard, pay.Change, pay.Debit, pay.Visa, pay.MasterCard, '
                'pay.Amex, pay.Other, pay.Discover '
                'FROM "Order" o JOIN OrderItem i ON i.OrderId = o.Id JOIN Product p ON p.Id = i.ProductId '
                'LEFT JOIN OrderPayment pay ON pay.OrderId = o.Id '
                'WHERE o.CreatedOn >= ? AND o.CreatedOn <= ? ORDER BY o.Id, i.Id', (forDate, toDate))
    out = []
    for r in rows:
        money = tuple(None if v is None else _dec(v) for v in r[16:20])
        flags = tuple(None if v is None else bool(v) for v in r[20:26])
        out.append(tuple(r[:16]) + money + flags)
    return Outcome([ResultSet(columns, out)])


# ---------------------------------------------------------------------------
# Customers

@procedure("DRUFT.CustomersWithAddress")
def _customers_with_address(db):
    customers = db.q("SELECT Id, FirstName, LastName, Business, Company, Email FROM Customer ORDER BY Id")
    customers = [r[:3] + (bool(r[3]),) + r[4:] for r in customers]
    addresses = db.q("SELECT a.Id, ca.Customer_Id, a.FirstName, a.LastName, a.Email, a.Company, a.Country, "
                     "a.ProvinceState, a.City, a.Address1, a.Address2, a.ZipPostalCode, a.PhoneNumber, a.FaxNumber "
                     "FROM CustomerAddresses ca JOIN Address a ON a.Id = ca.Address_Id ORDER BY ca.Customer_Id, a.Id")
    text = "nvarchar(max)"
    return Outcome([
        ResultSet([Column("id", "int"), Column("FirstName", text), Column("LastName", text), Column("Business", "bit"),
                   Column("Company", text), Column("Email", "nvarchar(1000)")], customers),
        ResultSet([Column("id", "int"), Column("Customer_Id", "int"), Column("FirstName", text),
                   Column("LastName", text), Column("Email", text), Column("Company", text), Column("Country", text),
                   Column("ProvinceState", text), Column("City", text), Column("Address1", text),
                   Column("Address2", text), Column("ZipPostalCode", text), Column("PhoneNumber", text),
                   Column("FaxNumber", text)], addresses)])


_CUSTOMER_PARAMS = (("@FirstName", "nvarchar(max)"), ("@LastName", "nvarchar(max)"), ("@Email", "nvarchar(1000)"),
                    ("@Company", "nvarchar(max)"), ("@Business", "bit"))


@procedure("DRUFT.NewCustomer", *_CUSTOMER_PARAMS)
def _new_customer(db, FirstName, LastName, Email, Company, Business):
    cur = db.ex("INSERT INTO Customer (FirstName, LastName, Email, Company, Business, CreatedOnUtc) "
                "VALUES (?, ?, ?, ?, ?, ?)", (FirstName, LastName, Email, Company, bool(Business), db.now()))
    return _scalar("Id", cur.lastrowid)


@procedure("DRUFT.UpdateCustomer", *_CUSTOMER_PARAMS, ("@custId", "int"))
def _update_customer(db, FirstName, LastName, Email, Company, Business, custId):
    db.ex("UPDATE Customer SET FirstName = ?, LastName = ?, Email = ?, Company = ?, Business = ? WHERE Id = ?",
          (FirstName, LastName, Email, Company, bool(Business), custId))


@procedure("DRUFT.AddUpdateCustomerAddress", ("@FirstName", "nvarchar(max)"), ("@LastName", "nvarchar(max)"),
           ("@Email", "nvarchar(max)"), ("@Company", "nvarchar(max)"), ("@Phone", "nvarchar(max)"),
           ("@Fax", "nvarchar(max)"), ("@Address1", "nvarchar(max)"), ("@Address2", "nvarchar(max)"),
           ("@City", "nvarchar(max)"), ("@PostalZip", "nvarchar(max)"), ("@ProvinceState", "nvarchar(max)"),
           ("@Country", "nvarchar(max)"), ("@adrId", "int"))
def _save_address(db, FirstName, LastName, Email, Company, Phone, Fax, Address1, Address2, City, PostalZip,
                  ProvinceState, Country, adrId):
    values = (FirstName, LastName, Email, Company, Phone, Fax, Address1, Address2, City, PostalZip,
              ProvinceState, Country)
    if adrId is not None and adrId > 0 and db.q("SELECT 1 FROM Address WHERE Id = ?", (adrId,)):
        db.ex("UPDATE Address SET FirstName = ?, LastName = ?, Email = ?, Company = ?, PhoneNumber = ?, FaxNumber = ?, "
              "Address1 = ?, Address2 = ?, City = ?, ZipPostalCode = ?, ProvinceState = ?, Country = ? WHERE Id = ?",
              values + (adrId,))
        return _scalar("Id", adrId)
    cur = db.ex("INSERT INTO Address (FirstName, LastName, Email, Company, PhoneNumber, FaxNumber, Address1, Address2, "
                "City, ZipPostalCode, ProvinceState, Country) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", values)
    return _scalar("Id", cur.lastrowid)


@procedure("DRUFT.AddCustomerAddress", ("@adrid", "int"), ("@custid", "int"))
def _link_address(db, adrid, custid):
    db.ex("INSERT OR IGNORE INTO CustomerAddresses (Customer_Id, Address_Id) VALUES (?, ?)", (custid, adrid))


# ---------------------------------------------------------------------------
# The fake SQL Server's backend in shop-database mode

def _from_wire(sqltype, value):
    """A received value back from its JSON form, by its declared SQL type."""
    if value is None:
        return None
    t = (sqltype or "").lower()
    if t.startswith(("decimal", "numeric", "money")) and isinstance(value, str):
        return Decimal(value)
    if t.startswith(("datetime", "date", "smalldatetime")) and isinstance(value, str):
        return _dt.datetime.fromisoformat(value)
    if t.startswith(("varbinary", "binary", "image")) and isinstance(value, str):
        return base64.b64decode(value)
    if t == "bit":
        return bool(value)
    return value


class ShopBackend:
    """Answers the fake's calls from a ShopDatabase. Replies that a test
    scripts for a procedure or a text still win, for the odd edge case."""

    def __init__(self, path=None, seeded=False, db=None):
        self.db = db or ShopDatabase(path or ":memory:")
        if seeded and not self.db.q("SELECT 1 FROM Product LIMIT 1"):
            seed(self.db)
        self.scripts = {}

    def script(self, msg):
        key = ("proc", normalize_procedure(msg["proc"])) if "proc" in msg else ("text", " ".join(msg["text"].lower().split()))
        self.scripts[key] = msg.get("reply") or {}

    def clear(self):
        self.scripts.clear()

    def handle(self, call):
        if call["kind"] == "proc":
            scripted = self.scripts.get(("proc", normalize_procedure(call["name"])))
        else:
            scripted = self.scripts.get(("text", " ".join(call["text"].lower().split())))
        if scripted is not None:
            return scripted
        try:
            if call["kind"] == "proc":
                params = []
                for p in call["params"]:
                    if p.get("type") == "table":
                        rows = [[_from_wire(c.get("type"), c.get("value")) for c in row] for row in p["rows"]]
                        params.append((p["name"], TableArg(p.get("typeName", ""), rows)))
                    elif p.get("output"):
                        params.append((p["name"], OUTPUT))
                    else:
                        params.append((p["name"], _from_wire(p.get("type"), p.get("value"))))
                outcome = self.db.call(call["name"], params)
            else:
                outcome = self.db.query(call["text"])
        except SqlError as e:
            return {"error": {"number": e.number, "message": e.message, "severity": e.severity}}
        reply = {"results": [{"columns": [{"name": c.name, "type": c.sqltype} for c in rs.columns],
                              "rows": [list(r) for r in rs.rows]} for rs in outcome.result_sets],
                 "returnStatus": outcome.return_status}
        if outcome.outputs:
            reply["output"] = next(iter(outcome.outputs.values()))[0]
        return reply


# ---------------------------------------------------------------------------
# A believable small shop

_CATALOGUE = {
    # top category: {subcategory: (tax exempt, sold by weight, [(item, manufacturers, sizes, base price)])}
    "Produce": {
        "Fruit": (True, True, [("Bananas", ["Green Valley Farms"], [""], 1.49), ("Gala Apples", ["Orchard Hill"], [""], 2.99),
                               ("Navel Oranges", ["Sunridge Growers"], [""], 2.49), ("Red Grapes", ["Sunridge Growers"], [""], 4.49),
                               ("Bartlett Pears", ["Orchard Hill"], [""], 3.29), ("Lemons", ["Sunridge Growers"], [""], 3.99)]),
        "Vegetables": (True, True, [("Carrots", ["Green Valley Farms"], [""], 1.79), ("Yellow Onions", ["Green Valley Farms"], [""], 1.59),
                                    ("Russet Potatoes", ["Prairie Root Co."], [""], 1.29), ("Tomatoes on the Vine", ["Green Valley Farms"], [""], 4.99),
                                    ("Broccoli Crowns", ["Green Valley Farms"], [""], 3.49), ("Sweet Peppers", ["Sunridge Growers"], [""], 5.99)]),
    },
    "Bakery": {
        "Bread": (True, False, [("Sourdough Loaf", ["Hearthstone Bakery"], ["450 g", "900 g"], 4.25),
                                ("Whole Wheat Sandwich Bread", ["Hearthstone Bakery", "Miller & Sons"], ["675 g"], 3.49),
                                ("Rye Bread", ["Miller & Sons"], ["500 g"], 3.99), ("Multigrain Bagels", ["Miller & Sons"], ["6 pack"], 3.79)]),
        "Pastries": (False, False, [("Butter Croissant", ["Hearthstone Bakery"], ["single", "4 pack"], 1.75),
                                    ("Blueberry Muffin", ["Hearthstone Bakery"], ["single", "6 pack"], 1.95),
                                    ("Cinnamon Roll", ["Hearthstone Bakery"], ["single"], 2.50)]),
    },
    "Dairy": {
        "Milk": (True, False, [("Homogenized Milk", ["Meadowbrook Dairy", "Northfield Creamery"], ["1 L", "2 L", "4 L"], 2.39),
                               ("Skim Milk", ["Meadowbrook Dairy"], ["1 L", "4 L"], 2.19), ("Chocolate Milk", ["Northfield Creamery"], ["1 L"], 2.89)]),
        "Cheese": (True, False, [("Aged Cheddar", ["Northfield Creamery", "Meadowbrook Dairy"], ["200 g", "400 g"], 5.49),
                                 ("Mozzarella", ["Northfield Creamery"], ["340 g"], 4.99), ("Swiss Slices", ["Meadowbrook Dairy"], ["250 g"], 4.79)]),
        "Yogurt & Butter": (True, False, [("Plain Greek Yogurt", ["Northfield Creamery"], ["500 g", "750 g"], 4.49),
                                          ("Salted Butter", ["Meadowbrook Dairy"], ["454 g"], 5.99),
                                          ("Strawberry Yogurt Cups", ["Northfield Creamery"], ["4 x 100 g", "12 x 100 g"], 3.29)]),
    },
    "Pantry": {
        "Pasta & Rice": (True, False, [("Spaghetti", ["Bella Tavola", "Casa Fiore"], ["450 g", "900 g"], 1.99),
                                       ("Penne Rigate", ["Bella Tavola", "Casa Fiore"], ["450 g"], 1.99),
                                       ("Basmati Rice", ["Golden Field"], ["1 kg", "4 kg"], 3.99),
                                       ("Jasmine Rice", ["Golden Field"], ["2 kg"], 5.49)]),
        "Canned Goods": (True, False, [("Diced Tomatoes", ["Casa Fiore", "Harvest Table"], ["796 mL"], 1.69),
                                       ("Chickpeas", ["Harvest Table"], ["540 mL"], 1.49),
                                       ("Black Beans", ["Harvest Table"], ["540 mL"], 1.49),
                                       ("Tuna Chunks", ["Blue Harbour"], ["170 g"], 1.89), ("Chicken Noodle Soup", ["Harvest Table"], ["540 mL"], 1.99)]),
        "Spices & Baking": (True, False, [("All-Purpose Flour", ["Miller & Sons"], ["2.5 kg", "10 kg"], 4.99),
                                          ("Granulated Sugar", ["Golden Field"], ["2 kg"], 3.49), ("Sea Salt", ["Blue Harbour"], ["1 kg"], 2.29),
                                          ("Ground Cinnamon", ["Spice Route"], ["50 g"], 3.19), ("Black Peppercorns", ["Spice Route"], ["100 g"], 4.59)]),
    },
    "Beverages": {
        "Coffee & Tea": (True, False, [("Medium Roast Coffee", ["Morning Ridge", "Blue Mountain Roasters"], ["340 g", "925 g"], 8.99),
                                       ("Dark Roast Whole Beans", ["Blue Mountain Roasters"], ["1 kg"], 16.99),
                                       ("Orange Pekoe Tea", ["Morning Ridge"], ["72 bags", "144 bags"], 5.49),
                                       ("Green Tea", ["Morning Ridge"], ["20 bags"], 3.99)]),
        "Juice": (False, False, [("Orange Juice", ["Sunridge Growers", "Fresh Squeeze"], ["1.75 L"], 4.29),
                                 ("Apple Juice", ["Orchard Hill", "Fresh Squeeze"], ["1.89 L"], 3.49),
                                 ("Cranberry Cocktail", ["Fresh Squeeze"], ["1.89 L"], 3.99)]),
        "Soft Drinks & Water": (False, False, [("Cola", ["Fizzwell"], ["355 mL", "2 L", "12 x 355 mL"], 1.25),
                                               ("Ginger Ale", ["Fizzwell"], ["355 mL", "2 L"], 1.25),
                                               ("Sparkling Water", ["Clear Spring"], ["500 mL", "12 x 355 mL"], 1.10),
                                               ("Spring Water", ["Clear Spring"], ["500 mL", "24 x 500 mL"], 0.99)]),
    },
    "Deli": {
        "Meats": (True, True, [("Black Forest Ham", ["Old Mill Deli"], [""], 21.99), ("Oven Roasted Turkey", ["Old Mill Deli"], [""], 24.99),
                               ("Genoa Salami", ["Old Mill Deli"], [""], 28.49)]),
        "Cheese Counter": (True, True, [("Havarti", ["Northfield Creamery"], [""], 23.99), ("Brie", ["Northfield Creamery"], [""], 32.99)]),
    },
    "Household": {
        "Cleaning": (False, False, [("Dish Soap", ["Sparkle Home"], ["740 mL"], 3.49), ("All-Purpose Cleaner", ["Sparkle Home"], ["950 mL"], 4.29),
                                    ("Laundry Detergent", ["Sparkle Home", "Fresh Linen Co."], ["1.47 L", "4.43 L"], 9.99),
                                    ("Garbage Bags", ["Fresh Linen Co."], ["40 count"], 7.99)]),
        "Paper Goods": (False, False, [("Paper Towels", ["Softleaf"], ["2 rolls", "6 rolls"], 3.99),
                                       ("Bathroom Tissue", ["Softleaf"], ["12 rolls", "24 rolls"], 8.99),
                                       ("Facial Tissue", ["Softleaf"], ["3 x 100"], 5.49)]),
    },
    "Personal Care": {
        "Bath & Body": (False, False, [("Bar Soap", ["Pure Harbor"], ["2 x 113 g"], 2.99), ("Shampoo", ["Pure Harbor"], ["400 mL"], 6.49),
                                       ("Toothpaste", ["Bright Smile"], ["100 mL"], 2.79), ("Toothbrush", ["Bright Smile"], ["soft", "medium"], 3.49)]),
    },
}

_CUSTOMERS = [
    ("Maria", "Lopez", "maria.lopez@example.com", "", False, [("Maria", "Lopez", "12 Birch St", "Springfield", "A1B 2C3")]),
    ("Ken", "Wu", "ken@example.com", "", False, [("Kenneth", "Wu", "9 Harbour Rd", "Lakeside", "K2P 1L4")]),
    ("Priya", "Nair", "priya.nair@example.com", "", False, []),
    ("Jo", "Li", "jo.li@example.com", "", False, []),
    ("Tom", "Okafor", "orders@okafor-catering.example", "Okafor Catering", True,
     [("Tom", "Okafor", "400 Market Ave", "Springfield", "A1C 5T7"), ("Amara", "Okafor", "2 Dock St", "Springfield", "A1C 9Z1")]),
    ("", "", "office@corner-cafe.example", "Corner Cafe", True, [("Front", "Desk", "77 Main St", "Lakeside", "K2P 3M8")]),
    ("Lucas", "Martin", "lucas.martin@example.com", "", False, [("Lucas", "Martin", "5 Elm Crescent", "Riverton", "R3T 2N2")]),
    ("Anne", "Dubois", "anne.dubois@example.com", "", False, []),
]


def _ean13(body12):
    total = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(body12))
    return body12 + str((10 - total % 10) % 10)


def seed(db, rng_seed=2026, products=300, orders=0):
    """Fills a new shop database with a small shop's catalogue and customers
    (and, when orders > 0, that many past sales over the last 30 days)."""
    rng = random.Random(rng_seed)
    conn = db.conn
    with db.lock:
        conn.execute("BEGIN")
        now = db.now()
        mfg_ids = {}
        for order, name in enumerate(sorted({m for top in _CATALOGUE.values() for sub in top.values()
                                             for item in sub[2] for m in item[1]})):
            mfg_ids[name] = conn.execute("INSERT INTO Manufacturer (Name, DisplayOrder) VALUES (?, ?)",
                                         (name, order)).lastrowid
        leaves = []
        for t_order, (top, subs) in enumerate(_CATALOGUE.items()):
            top_id = conn.execute("INSERT INTO Category (Name, ParentCategoryId, DisplayOrder) VALUES (?, 0, ?)",
                                  (top, t_order)).lastrowid
            for s_order, (sub, spec) in enumerate(subs.items()):
                sub_id = conn.execute("INSERT INTO Category (Name, ParentCategoryId, DisplayOrder) VALUES (?, ?, ?)",
                                      (sub, top_id, s_order)).lastrowid
                leaves.append((sub_id, spec))
        # Every listed item in every size and brand first, then more brands' lines until the count is reached.
        plan = []
        for ctg_id, (exempt, by_weight, items) in leaves:
            for item, makers, sizes, base in items:
                for mi, maker in enumerate(makers):
                    for si, size in enumerate(sizes):
                        plan.append((ctg_id, exempt, by_weight, "", item, maker, size, base * (1 + si * 0.85) * (1 + mi * 0.08)))
        extra_kinds = ["Organic", "Family Size", "Value", "Premium", "Light", "Original", "Unsalted", "Extra"]
        base_plan = list(plan)
        k = 0
        while len(plan) < products:
            ctg_id, exempt, by_weight, _, item, maker, size, price = base_plan[k % len(base_plan)]
            kind = extra_kinds[(k // len(base_plan)) % len(extra_kinds)] + " "
            plan.append((ctg_id, exempt, by_weight, kind, item, maker, size, price * rng.uniform(1.05, 1.4)))
            k += 1
        plan = plan[:products]
        makers_of = {}
        for p in base_plan:
            makers_of.setdefault(p[4], set()).add(p[5])
        used_gtins = set()
        for n, (ctg_id, exempt, by_weight, kind, item, maker, size, price) in enumerate(plan, start=1):
            brand = maker.split()[0] + " " if len(makers_of[item]) > 1 else ""
            name = kind + brand + item + (" " + size if size else "")
            gtin = None
            while gtin is None or gtin in used_gtins:
                gtin = _ean13("06" + "%05d" % (mfg_ids[maker] * 137 % 99991) + "%05d" % rng.randrange(100000))
            used_gtins.add(gtin)
            # Shelf prices end in 9.
            price = (Decimal(str(round(price, 1))) + Decimal("0.09")).quantize(Decimal("0.01"))
            old = price + Decimal(str(rng.choice([1, 1.5, 2]))) if rng.random() < 0.08 else Decimal(0)
            created = now - _dt.timedelta(days=rng.randrange(30, 400))
            pid = conn.execute(
                "INSERT INTO Product (Name, ShortDescription, Sku, Gtin, Published, MarkAsNew, StockQuantity, "
                "MinStockQuantity, Price, OldPrice, IsTaxExempt, CreatedOnUtc, UpdatedOnUtc) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                (name, "%s by %s" % (item, maker), "SKU-%05d" % n, gtin, rng.random() > 0.03,
                 rng.random() < 0.05, rng.randrange(0, 120), rng.choice([0, 5, 10]),
                 price, old, exempt, created, created)).lastrowid
            conn.execute("INSERT INTO Product_Category_Mapping (ProductId, CategoryId) VALUES (?, ?)", (pid, ctg_id))
            conn.execute("INSERT INTO Product_Manufacturer_Mapping (ProductId, ManufacturerId) VALUES (?, ?)",
                         (pid, mfg_ids[maker]))
            if by_weight:
                conn.execute("INSERT INTO ProductUoM (ProductId, UoM) VALUES (?, 'kg')", (pid,))
            elif rng.random() < 0.2:
                # Quantity breaks: buy more, pay less per unit.
                for qty, off in ((rng.choice([3, 4, 6]), Decimal("0.90")), (12, Decimal("0.80")))[:rng.choice([1, 2])]:
                    conn.execute("INSERT INTO TierPrice (ProductId, Quantity, Price) VALUES (?, ?, ?)",
                                 (pid, qty, (price * off).quantize(Decimal("0.01"), ROUND_HALF_EVEN)))
                conn.execute("UPDATE Product SET HasTierPrices = 1 WHERE Id = ?", (pid,))
        for first, last, email, company, business, addresses in _CUSTOMERS:
            cid = conn.execute("INSERT INTO Customer (FirstName, LastName, Email, Company, Business, CreatedOnUtc) "
                               "VALUES (?, ?, ?, ?, ?, ?)", (first, last, email, company, business, now)).lastrowid
            for a_first, a_last, street, city, zipcode in addresses:
                aid = conn.execute(
                    "INSERT INTO Address (FirstName, LastName, Email, Company, Country, ProvinceState, City, Address1, "
                    "Address2, ZipPostalCode, PhoneNumber, FaxNumber) VALUES (?, ?, ?, ?, 'Canada', 'ON', ?, ?, '', ?, ?, '')",
                    (a_first, a_last, email, company, city, street, zipcode,
                     "555-01%02d" % rng.randrange(100))).lastrowid
                conn.execute("INSERT INTO CustomerAddresses (Customer_Id, Address_Id) VALUES (?, ?)", (cid, aid))
        conn.execute("COMMIT")
    for _ in range(orders):
        _seed_order(db, rng)


def _seed_order(db, rng):
    """One past sale through the same procedure the till uses, at a random time in the last 30 days."""
    products = db.q("SELECT Id, Price, IsTaxExempt FROM Product WHERE Deleted = 0 AND Published = 1")
    lines = [rng.choice(products) for _ in range(rng.randrange(1, 6))]
    rate = 1.13
    items = [(pid, rng.randrange(1, 4), float(price)) for pid, price, _ in lines]
    sub = round(sum(q * p for _, q, p in items), 2)
    tax = round(sum(q * p * (rate - 1) for (_, q, p), line in zip(items, lines) if not line[2]), 2)
    total = round(sub + tax, 2)   # what the till charges and sends as "@ordersubTotal"
    cash = rng.random() < 0.5
    paid = float(int(total) + 5) if cash else 0.0
    when = db.now() - _dt.timedelta(days=rng.randrange(30), minutes=rng.randrange(600))
    saved = db.clock
    db.clock = lambda: when
    try:
        db.call("DRUFT.AddPOSOrder", [
            ("@ordersubTotal", total), ("@taxAmount", tax), ("@tax", rate),
            ("@OrdItems", TableArg("DRUFT.OrderItems", items)),
            ("@payment", TableArg("DRUFT.Payment", [(total, paid, round(paid - total, 2) if cash else 0.0,
                                                     0.0 if cash else total, False, not cash, False, False,
                                                     False, False)])),
            ("@OrdId", OUTPUT)])
    finally:
        db.clock = saved


if __name__ == "__main__":
    import argparse
    ap = argparse.ArgumentParser(description="Writes a seeded shop database file.")
    ap.add_argument("--seed", metavar="FILE", required=True)
    ap.add_argument("--products", type=int, default=300)
    ap.add_argument("--orders", type=int, default=0)
    a = ap.parse_args()
    seed(ShopDatabase(a.seed), products=a.products, orders=a.orders)
    print("seeded", a.seed)
