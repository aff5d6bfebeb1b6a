"""TDS 7.4 wire codec for the fake SQL Server: packets, login, RPC parameters
and the reply tokens (result sets, errors, DONE). Standard library only."""

import base64
import datetime
import decimal
import re
import ssl
import struct

# Packet types
PKT_BATCH, PKT_RPC, PKT_REPLY, PKT_ATTENTION, PKT_LOGIN7, PKT_TRANSACTION, PKT_PRELOGIN = 0x01, 0x03, 0x04, 0x06, 0x10, 0x0E, 0x12

DONE_FINAL, DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x00, 0x01, 0x02, 0x10, 0x20
TOKEN_DONE, TOKEN_DONEPROC, TOKEN_DONEINPROC = 0xFD, 0xFE, 0xFF

COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])  # Latin1_General_CI_AS
PACKET_SIZE = 4096
EPOCH = datetime.datetime(1900, 1, 1)


class ProtocolError(Exception):
    pass


# ---------------------------------------------------------------- packets

def read_exact(sock, n):
    buf = bytearray()
    while len(buf) < n:
        chunk = sock.recv(n - len(buf))
        if not chunk:
            raise EOFError()
        buf += chunk
    return bytes(buf)


def read_message(sock):
    """Returns (type, payload) of one client message (all its packets)."""
    payload = bytearray()
    while True:
        header = read_exact(sock, 8)
        ptype, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
        if length < 8:
            raise ProtocolError("bad packet length")
        payload += read_exact(sock, length - 8)
        if status & 0x01:
            return ptype, bytes(payload)


def send_message(sock, payload, ptype=PKT_REPLY):
    chunk = PACKET_SIZE - 8
    pos, packet_id = 0, 1
    while True:
        part = payload[pos:pos + chunk]
        pos += len(part)
        last = pos >= len(payload)
        header = struct.pack(">BBHHBB", ptype, 0x01 if last else 0x00, len(part) + 8, 0, packet_id & 0xFF, 0)
        sock.sendall(header + part)
        packet_id += 1
        if last:
            return


# ---------------------------------------------------------------- prelogin and login

ENCRYPT_OFF, ENCRYPT_ON, ENCRYPT_NOT_SUP, ENCRYPT_REQ = 0x00, 0x01, 0x02, 0x03


def prelogin_encryption(payload):
    """The encryption option of a client's PRELOGIN, or None when it has none."""
    pos = 0
    while pos < len(payload) and payload[pos] != 0xFF:
        token, offset, length = struct.unpack_from(">BHH", payload, pos)
        if token == 0x01 and length >= 1 and offset < len(payload):
            return payload[offset]
        pos += 5
    return None


def prelogin_reply(encryption=ENCRYPT_NOT_SUP):
    options = [(0x00, bytes([0x10, 0x00, 0x07, 0xD0, 0x00, 0x00])),  # version
               (0x01, bytes([encryption])),                             # encryption
               (0x02, bytes([0x00])),                                   # instance ok
               (0x03, b""),                                             # thread id
               (0x04, bytes([0x00]))]                                   # no MARS
    offset = len(options) * 5 + 1
    head, data = bytearray(), bytearray()
    for token, value in options:
        head += struct.pack(">BHH", token, offset + len(data), len(value))
        data += value
    return bytes(head) + b"\xff" + bytes(data)


class TlsChannel:
    """The server's end of TLS as TDS 7.x does it: the handshake travels inside
    PRELOGIN packets; afterwards TLS records go straight over the socket and
    the TDS packets travel inside them. Offers recv/sendall like a socket."""

    def __init__(self, sock, context):
        self.sock = sock
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.tls = context.wrap_bio(self.incoming, self.outgoing, server_side=True)

    def handshake(self):
        while True:
            try:
                self.tls.do_handshake()
                break
            except ssl.SSLWantReadError:
                self._flush(wrapped=True)
                ptype, payload = read_message(self.sock)
                if ptype != PKT_PRELOGIN:
                    raise ProtocolError("expected the TLS handshake, got packet type %d" % ptype)
                self.incoming.write(payload)
        self._flush(wrapped=True)

    def _flush(self, wrapped=False):
        data = self.outgoing.read()
        if data:
            if wrapped:
                send_message(self.sock, data, PKT_PRELOGIN)
            else:
                self.sock.sendall(data)

    def recv(self, n):
        while True:
            try:
                return self.tls.read(n)
            except ssl.SSLWantReadError:
                self._flush()
                data = self.sock.recv(16384)
                if not data:
                    return b""
                self.incoming.write(data)

    def sendall(self, data):
        self.tls.write(data)
        self._flush()


def tls_context(cert_file, key_file):
    """TLS 1.2, as SQL Server speaks it inside TDS 7.x."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert_file, key_file)
    return context


def _login_field(payload, pos):
    offset, count = struct.unpack_from("<HH", payload, pos)
    return payload[offset:offset + count * 2]


def parse_login7(payload):
    tds_version = struct.unpack_from("<I", payload, 4)[0]
    password = bytes(((b ^ 0xA5) >> 4 | ((b ^ 0xA5) & 0x0F) << 4) & 0xFF for b in _login_field(payload, 44))
    return {
        "tds_version": tds_version,
        "user": _login_field(payload, 40).decode("utf-16-le"),
        "password": password.decode("utf-16-le"),
        "app": _login_field(payload, 48).decode("utf-16-le"),
        "language": _login_field(payload, 64).decode("utf-16-le"),
        "database": _login_field(payload, 68).decode("utf-16-le"),
        "readOnlyIntent": bool(payload[26] & 0x20),  # TypeFlags
    }


def b_varchar(text):
    raw = text.encode("utf-16-le")
    return bytes([len(text)]) + raw


def us_varchar(text):
    raw = text.encode("utf-16-le")
    return struct.pack("<H", len(raw) // 2) + raw


def envchange(kind, new, old=""):
    if kind == 7:
        body = bytes([kind, len(new)]) + new + b"\x00"
    else:
        body = bytes([kind]) + b_varchar(new) + b_varchar(old)
    return b"\xe3" + struct.pack("<H", len(body)) + body


def loginack(tds_version):
    body = b"\x01" + struct.pack(">I", tds_version) + b_varchar("Fake SQL Server") + bytes([16, 0, 0x07, 0xD0])
    return b"\xad" + struct.pack("<H", len(body)) + body


def done(status=DONE_FINAL, rowcount=0, token=TOKEN_DONE, curcmd=0xC1):
    return struct.pack("<BHHQ", token, status, curcmd, rowcount)


def error_token(number, message, severity=16, state=1, proc="", line=1, token=0xAA):
    body = struct.pack("<iBB", number, state, severity) + us_varchar(message) + b_varchar("FAKESQL") + b_varchar(proc) + struct.pack("<i", line)
    return bytes([token]) + struct.pack("<H", len(body)) + body


def return_status(value=0):
    return b"\x79" + struct.pack("<i", value)


def login_ok(tds_version, database):
    return (envchange(1, database or "master", "master") + envchange(7, COLLATION)
            + envchange(2, "us_english", "") + loginack(tds_version)
            + envchange(4, str(PACKET_SIZE), str(PACKET_SIZE)) + done())


def login_failed(user):
    return error_token(18456, "Login failed for user '%s'." % user, severity=14) + done(DONE_ERROR)


# ---------------------------------------------------------------- values

def _scale_decimal(raw, scale):
    return decimal.Decimal(raw).scaleb(-scale)


def _datetime_from(days, ticks):
    return EPOCH + datetime.timedelta(days=days, milliseconds=round(ticks * 10 / 3))


def _date_from3(raw):
    return datetime.date(1, 1, 1) + datetime.timedelta(days=int.from_bytes(raw, "little"))


def _time_from(raw, scale):
    units = int.from_bytes(raw, "little")
    micro = units * 10 ** 6 // 10 ** scale
    return datetime.timedelta(microseconds=micro)


class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ProtocolError("message ends early")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def u64(self):
        return struct.unpack("<Q", self.take(8))[0]

    def at_end(self):
        return self.pos >= len(self.data)

    def plp(self):
        total = self.u64()
        if total == 0xFFFFFFFFFFFFFFFF:
            return None
        out = bytearray()
        while True:
            n = self.u32()
            if n == 0:
                return bytes(out)
            out += self.take(n)


def read_type_info(r):
    """Returns a dict with the wire type and what its value needs."""
    t = r.u8()
    info = {"wire": t}
    if t in (0x30, 0x32, 0x34, 0x38, 0x3E, 0x7F, 0x3B, 0x3C, 0x7A, 0x3D, 0x3A):  # fixed length
        info["fixed"] = {0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x3E: 8, 0x7F: 8, 0x3B: 4, 0x3C: 8, 0x7A: 4, 0x3D: 8, 0x3A: 4}[t]
    elif t in (0x26, 0x68, 0x6D, 0x6F, 0x6E, 0x24):
        info["size"] = r.u8()
    elif t in (0x6A, 0x6C, 0x37, 0x3F):
        info["size"], info["precision"], info["scale"] = r.u8(), r.u8(), r.u8()
    elif t == 0x28:
        pass
    elif t in (0x29, 0x2A, 0x2B):
        info["scale"] = r.u8()
    elif t in (0xE7, 0xEF, 0xA7, 0xAF):
        info["size"] = r.u16()
        info["collation"] = r.take(5)
    elif t in (0xA5, 0xAD):
        info["size"] = r.u16()
    elif t in (0x63, 0x23):
        info["size"] = r.u32()
        info["collation"] = r.take(5)
    elif t == 0x22:
        info["size"] = r.u32()
    else:
        raise ProtocolError("unknown type 0x%02x" % t)
    return info


def read_value(r, info):
    """Reads one value of the given type; returns a Python value (None for null)."""
    t = info["wire"]
    if "fixed" in info:
        raw = r.take(info["fixed"])
        return _decode_fixed(t, raw)
    if t in (0x26, 0x68, 0x6D, 0x6F, 0x6E, 0x24, 0x6A, 0x6C, 0x28, 0x29, 0x2A, 0x2B):
        n = r.u8()
        if n == 0:
            return None
        raw = r.take(n)
        if t == 0x26:
            return int.from_bytes(raw, "little", signed=True)
        if t == 0x68:
            return raw[0] != 0
        if t == 0x6D:
            return struct.unpack("<f" if n == 4 else "<d", raw)[0]
        if t == 0x6F:
            if n == 4:
                days, minutes = struct.unpack("<HH", raw)
                return EPOCH + datetime.timedelta(days=days, minutes=minutes)
            days, ticks = struct.unpack("<iI", raw)
            return _datetime_from(days, ticks)
        if t in (0x6A, 0x6C):
            value = _scale_decimal(int.from_bytes(raw[1:], "little"), info["scale"])
            return value if raw[0] == 1 else -value
        if t == 0x28:
            return _date_from3(raw)
        if t == 0x29:
            return _time_from(raw, info["scale"])
        if t == 0x2A:
            date = _date_from3(raw[-3:])
            return datetime.datetime.combine(date, datetime.time()) + _time_from(raw[:-3], info["scale"])
        if t == 0x24:
            return raw.hex()
        return raw
    if t in (0xE7, 0xEF, 0xA7, 0xAF, 0xA5, 0xAD):
        if info["size"] == 0xFFFF:
            raw = r.plp()
        else:
            n = r.u16()
            raw = None if n == 0xFFFF else r.take(n)
        if raw is None:
            return None
        if t in (0xE7, 0xEF):
            return raw.decode("utf-16-le")
        if t in (0xA7, 0xAF):
            return raw.decode("cp1252")
        return raw
    if t in (0x63, 0x23, 0x22):
        n = r.u32()
        if n == 0xFFFFFFFF:
            return None
        raw = r.take(n)
        if t == 0x63:
            return raw.decode("utf-16-le")
        if t == 0x23:
            return raw.decode("cp1252")
        return raw
    raise ProtocolError("cannot read type 0x%02x" % t)


def _decode_fixed(t, raw):
    if t in (0x30,):
        return raw[0]
    if t == 0x32:
        return raw[0] != 0
    if t in (0x34, 0x38, 0x7F):
        return int.from_bytes(raw, "little", signed=True)
    if t == 0x3E:
        return struct.unpack("<d", raw)[0]
    if t == 0x3B:
        return struct.unpack("<f", raw)[0]
    if t == 0x3D:
        days, ticks = struct.unpack("<iI", raw)
        return _datetime_from(days, ticks)
    if t == 0x3A:
        days, minutes = struct.unpack("<HH", raw)
        return EPOCH + datetime.timedelta(days=days, minutes=minutes)
    if t in (0x3C, 0x7A):
        raw = raw[4:] + raw[:4] if t == 0x3C else raw
        return decimal.Decimal(int.from_bytes(raw, "little", signed=True)).scaleb(-4)
    return raw


def wire_type_name(info):
    """The SQL type that a received parameter value had on the wire."""
    t = info["wire"]
    if t == 0x26:
        return {1: "tinyint", 2: "smallint", 4: "int", 8: "bigint"}.get(info["size"], "int")
    names = {0x30: "tinyint", 0x34: "smallint", 0x38: "int", 0x7F: "bigint", 0x32: "bit", 0x68: "bit",
             0x3E: "float", 0x3B: "real", 0x3D: "datetime", 0x3A: "smalldatetime", 0x28: "date",
             0x29: "time", 0x2A: "datetime2", 0x2B: "datetimeoffset", 0x63: "ntext", 0x23: "text",
             0x22: "image", 0x24: "uniqueidentifier", 0x3C: "money", 0x7A: "smallmoney"}
    if t in names:
        return names[t]
    if t == 0x6D:
        return "real" if info["size"] == 4 else "float"
    if t == 0x6F:
        return "smalldatetime" if info["size"] == 4 else "datetime"
    if t in (0x6A, 0x6C):
        return "decimal(%d,%d)" % (info["precision"], info["scale"])
    base = {0xE7: "nvarchar", 0xEF: "nchar", 0xA7: "varchar", 0xAF: "char", 0xA5: "varbinary", 0xAD: "binary"}[t]
    if info["size"] == 0xFFFF:
        return base + "(max)"
    return "%s(%d)" % (base, info["size"] // 2 if t in (0xE7, 0xEF) else info["size"])


def parse_all_headers(r):
    total = r.u32()
    r.take(total - 4)


def parse_batch(payload):
    r = Reader(payload)
    parse_all_headers(r)
    return payload[r.pos:].decode("utf-16-le")


def parse_rpc(payload):
    """Returns (procedure name or id, [(name, flags, typeinfo, value)])."""
    r = Reader(payload)
    parse_all_headers(r)
    n = r.u16()
    proc = r.u16() if n == 0xFFFF else r.take(n * 2).decode("utf-16-le")
    r.u16()  # option flags
    params = []
    while not r.at_end():
        if r.data[r.pos] in (0x80, 0xFF):  # batch separators
            break
        name = r.take(r.u8() * 2).decode("utf-16-le")
        flags = r.u8()
        info = read_type_info(r)
        params.append((name, flags, info, read_value(r, info)))
    return proc, params


# ---------------------------------------------------------------- typed values as JSON

def to_json_value(value):
    """A received value as JSON: datetimes ISO, decimals as digit text, bytes Base64."""
    if value is None or isinstance(value, (bool, int, float, str)):
        return value
    if isinstance(value, decimal.Decimal):
        return format(value, "f")
    if isinstance(value, datetime.datetime):
        return value.isoformat(timespec="milliseconds")
    if isinstance(value, (datetime.date, datetime.timedelta)):
        return str(value)
    if isinstance(value, bytes):
        return base64.b64encode(value).decode("ascii")
    return str(value)


# ---------------------------------------------------------------- result sets

_TYPE_RE = re.compile(r"^\s*(\w+)\s*(?:\(\s*(max|\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$", re.I)


class Column:
    """One column of a scripted result set, from a type text such as
    "int", "nvarchar", "nvarchar(max)", "decimal(18,4)", "datetime", "varbinary"."""

    def __init__(self, name, type_text):
        m = _TYPE_RE.match(type_text or "")
        if not m:
            raise ValueError("bad column type %r" % type_text)
        self.name = name
        self.base = m.group(1).lower()
        self.size = m.group(2)
        self.scale = int(m.group(3)) if m.group(3) else None
        if self.base not in ("int", "bigint", "smallint", "tinyint", "bit", "float", "real", "decimal", "numeric",
                             "money", "datetime", "nvarchar", "varchar", "varbinary"):
            raise ValueError("unsupported column type %r" % type_text)

    def is_max(self, rows, index):
        if self.base not in ("nvarchar", "varchar", "varbinary"):
            return False
        if self.size and self.size.lower() == "max":
            return True
        limit = 4000 if self.base == "nvarchar" else 8000
        for row in rows:
            v = row[index]
            if v is not None and len(self._bytes_of(v)) > limit * (2 if self.base == "nvarchar" else 1):
                return True
        return False

    def declared_bytes(self, rows, index):
        """The size a column of n characters or bytes declares, as the server does;
        8000 when no size is given or a value would not fit it."""
        if self.base not in ("nvarchar", "varchar", "varbinary") or not self.size or not self.size.isdigit():
            return 8000
        unit = 2 if self.base == "nvarchar" else 1
        declared = int(self.size) * unit
        if declared <= 0 or declared > 8000:
            return 8000
        for row in rows:
            v = row[index]
            if v is not None and len(self._bytes_of(v)) > declared:
                return 8000
        return declared

    def _bytes_of(self, v):
        if self.base == "varbinary":
            return base64.b64decode(v) if isinstance(v, str) else bytes(v)
        return str(v).encode("utf-16-le" if self.base == "nvarchar" else "cp1252")

    def metadata(self, use_max, declared=8000):
        head = struct.pack("<IH", 0, 0x0001 | 0x0008)  # user type, nullable | updatable-unknown
        b = self.base
        if b in ("int", "bigint", "smallint", "tinyint"):
            t = bytes([0x26, {"int": 4, "bigint": 8, "smallint": 2, "tinyint": 1}[b]])
        elif b == "bit":
            t = bytes([0x68, 1])
        elif b in ("float", "real"):
            t = bytes([0x6D, 8 if b == "float" else 4])
        elif b in ("decimal", "numeric", "money"):
            p, s = self._precision_scale()
            t = bytes([0x6A, 17, p, s])
        elif b == "datetime":
            t = bytes([0x6F, 8])
        elif b == "nvarchar":
            t = b"\xe7" + struct.pack("<H", 0xFFFF if use_max else declared) + COLLATION
        elif b == "varchar":
            t = b"\xa7" + struct.pack("<H", 0xFFFF if use_max else declared) + COLLATION
        else:
            t = b"\xa5" + struct.pack("<H", 0xFFFF if use_max else declared)
        return head + t + b_varchar(self.name)

    def _precision_scale(self):
        if self.base == "money":
            return 19, 4
        p = int(self.size) if self.size else 18
        s = self.scale if self.scale is not None else 0
        return p, s

    def encode(self, v, use_max):
        b = self.base
        if b in ("int", "bigint", "smallint", "tinyint"):
            if v is None:
                return b"\x00"
            n = {"int": 4, "bigint": 8, "smallint": 2, "tinyint": 1}[b]
            return bytes([n]) + int(v).to_bytes(n, "little", signed=(b != "tinyint"))
        if b == "bit":
            return b"\x00" if v is None else bytes([1, 1 if v else 0])
        if b in ("float", "real"):
            if v is None:
                return b"\x00"
            return b"\x08" + struct.pack("<d", float(v)) if b == "float" else b"\x04" + struct.pack("<f", float(v))
        if b in ("decimal", "numeric", "money"):
            if v is None:
                return b"\x00"
            p, s = self._precision_scale()
            wide = decimal.Context(prec=38)  # the server's decimals hold 38 digits, Python's default 28
            d = decimal.Decimal(str(v)).quantize(decimal.Decimal(1).scaleb(-s), rounding=decimal.ROUND_HALF_EVEN, context=wide)
            unscaled = int(d.scaleb(s, context=wide))
            return bytes([17, 0 if unscaled < 0 else 1]) + abs(unscaled).to_bytes(16, "little")
        if b == "datetime":
            if v is None:
                return b"\x00"
            dt = datetime.datetime.fromisoformat(v) if isinstance(v, str) else v
            delta = dt - EPOCH
            ticks = round((delta.seconds * 1000 + delta.microseconds / 1000) * 0.3)
            return b"\x08" + struct.pack("<iI", delta.days, ticks)
        raw = None if v is None else self._bytes_of(v)
        if use_max:
            if raw is None:
                return struct.pack("<Q", 0xFFFFFFFFFFFFFFFF)
            out = bytearray(struct.pack("<Q", len(raw)))
            for i in range(0, len(raw), 8000):
                part = raw[i:i + 8000]
                out += struct.pack("<I", len(part)) + part
            return bytes(out) + struct.pack("<I", 0)
        if raw is None:
            return struct.pack("<H", 0xFFFF)
        return struct.pack("<H", len(raw)) + raw


def validate_result_set(columns, rows):
    cols = [Column(c["name"], c["type"]) for c in columns]
    for row in rows:
        if len(row) != len(cols):
            raise ValueError("row has %d values for %d columns" % (len(row), len(cols)))


def result_set(columns, rows):
    """COLMETADATA and ROWs; the caller adds the DONE token with the row count."""
    cols = [Column(c["name"], c["type"]) for c in columns]
    use_max = [c.is_max(rows, i) for i, c in enumerate(cols)]
    out = bytearray(b"\x81" + struct.pack("<H", len(cols)))
    for i, (c, m) in enumerate(zip(cols, use_max)):
        out += c.metadata(m, c.declared_bytes(rows, i))
    for row in rows:
        if len(row) != len(cols):
            raise ValueError("row has %d values for %d columns" % (len(row), len(cols)))
        out += b"\xd1"
        for c, m, v in zip(cols, use_max, row):
            out += c.encode(v, m)
    return bytes(out)
