#!/usr/bin/env python3
"""A stand-in for SQL Server that speaks TDS 7.4 to the real ODBC driver.

    fake_sqlserver.py [--user U --password P] [--database DB]

Prints "LISTENING <tds port> <control port>" once both listen on 127.0.0.1.

The control port takes one JSON object per line and answers one per line:
  {"cmd": "script", "proc": "DRUFT.Name", "reply": REPLY}   reply of a procedure
  {"cmd": "script", "text": "Select ...", "reply": REPLY}    reply of a text command
  {"cmd": "calls"}                    -> {"ok": true, "calls": [CALL, ...]}
  {"cmd": "clear"}                    forgets calls and scripts
  {"cmd": "silent", "on": true}       accept connections and never answer
  {"cmd": "login", "user": U, "password": P}
  {"cmd": "logins"}                   -> {"ok": true, "logins": [{"user", "app", "language", "database",
                                                               "readOnlyIntent"}, ...]}
  {"cmd": "tls"}                      -> {"ok": true, "refusals": [TLS handshakes the client broke off]}
  {"cmd": "failInsert", "typeName": "DRUFT.T", "error": {"number": n, "message": M}}
                                      every INSERT into a table of that type fails, ending only
                                      its statement unless the batch set XACT_ABORT ON, as the
                                      server does with run-time errors such as an overflow
With --tls-cert/--tls-key every session must use TLS (the handshake inside PRELOGIN
packets, then TLS records on the socket), as a server with forced encryption does.
REPLY = {"results": [{"columns": [{"name": N, "type": "int"}, ...], "rows": [[...], ...]}],
         "rowCount": n, "error": {"number": n, "message": M, "severity": 16},
         "returnStatus": 0, "output": value}
      or {"stall": "cancellable"}   the call is recorded and never answered; a cancel (ATTENTION)
                                    is acknowledged, as a server busy with a long query does
      or {"stall": "dead"}          the call is recorded and nothing more is sent on the session,
                                    as when the server or the path to it dies mid-call
      or {"dropConnection": true}   the call is recorded, then the connection closes without
                                    an answer (the answer lost on the way back)
Value types in rows: int, bigint, bit, float, decimal(p,s) (value as digit text or number),
datetime (ISO text), nvarchar[(max)], varbinary[(max)] (value as Base64), null as null.
CALL = {"kind": "proc"|"text", "name": "DRUFT.Name", "text": batch text,
        "params": [{"name": "@X", "type": declared SQL type, "wire": type on the wire, "value": ...}
                   | {"name": "@T", "type": "table", "typeName": "DRUFT.T", "rows": [[{"type", "value"}]]}
                   | {"name": "@O", "type": "int", "output": true}]}

Replies come from a backend object with one method, handle(call) -> REPLY;
ScriptedBackend answers from the scripts above. Another backend (a database of
its own) can be put in its place without touching the wire code.
"""

import argparse
import datetime
import json
import re
import socket
import ssl
import sys
import threading

import shopdb
import sqlserver_tds as tds


class DropConnection(Exception):
    """A scripted reply that is never sent: the session ends instead."""


class SqlError(Exception):
    def __init__(self, number, message, severity=16, statement_only=False):
        super().__init__(message)
        self.number, self.message, self.severity = number, message, severity
        self.statement_only = statement_only  # ends the statement, not the batch (unless XACT_ABORT is ON)


def normalize_name(name):
    return ".".join(p.strip("[]") for p in name.split("."))


def normalize_text(text):
    return " ".join(text.replace(";", " ").split()).lower()


class ScriptedBackend:
    """Answers each call from the replies that a test scripted."""

    def __init__(self):
        self.procs, self.texts = {}, {}

    def script(self, msg):
        reply = msg.get("reply") or {}
        for rs in reply.get("results", []):
            tds.validate_result_set(rs.get("columns", []), rs.get("rows", []))
        if "proc" in msg:
            self.procs[normalize_name(msg["proc"]).lower()] = reply
        elif "text" in msg:
            self.texts[normalize_text(msg["text"])] = reply
        else:
            raise ValueError("script needs proc or text")

    def clear(self):
        self.procs.clear()
        self.texts.clear()

    def handle(self, call):
        if call["kind"] == "proc":
            reply = self.procs.get(call["name"].lower())
            if reply is None:
                raise SqlError(2812, "Could not find stored procedure '%s'." % call["name"])
            return reply
        reply = self.texts.get(normalize_text(call["text"]))
        if reply is None:
            raise SqlError(208, "Invalid object name in statement '%s'." % call["text"].strip())
        return reply


# ---------------------------------------------------------------- statement shapes

_IDENT = r"(?:\[[^\]]+\]|[A-Za-z_][\w]*)"
_NAME_RE = re.compile(r"^%s(?:\.%s)*$" % (_IDENT, _IDENT))
_DECLARE_RE = re.compile(r"^DECLARE\s+(@\w+)\s+(.+)$", re.I | re.S)
_INSERT_RE = re.compile(r"^INSERT\s+INTO\s+([@#]\w+)\s+VALUES\s*(.+)$", re.I | re.S)
_EXEC_RE = re.compile(r"^EXEC(?:UTE)?\s+(\S+)\s*(.*)$", re.I | re.S)
_ARG_RE = re.compile(r"^(@\w+)\s*=\s*(@\w+)(\s+OUT(?:PUT)?)?$", re.I)
_SELECT_VARS_RE = re.compile(r"^SELECT\s+(@\w+(?:\s+AS\s+\[[^\]]+\])?(?:\s*,\s*@\w+(?:\s+AS\s+\[[^\]]+\])?)*)$", re.I | re.S)
_SCALAR_TYPES = {"int", "bigint", "smallint", "tinyint", "bit", "float", "real", "decimal", "numeric",
                 "datetime", "datetime2", "date", "nvarchar", "varchar", "varbinary", "money"}


def split_top(text, sep):
    """Splits on sep outside quotes, brackets and parentheses."""
    parts, cur, depth, quote = [], [], 0, None
    for ch in text:
        if quote:
            cur.append(ch)
            if ch == quote:
                quote = None
            continue
        if ch in "'[":
            quote = "'" if ch == "'" else "]"
        elif ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == sep and depth == 0:
            parts.append("".join(cur).strip())
            cur = []
            continue
        cur.append(ch)
    parts.append("".join(cur).strip())
    return [p for p in parts if p]


def syntax_error(near):
    return SqlError(102, "Incorrect syntax near '%s'." % near[:40])


class Batch:
    """What one batch or sp_executesql call asks for, in terms of our client's shapes."""

    def __init__(self, text, params, temp_tables, failing_inserts=None):
        self.text = text
        self.failing_inserts = failing_inserts or {}  # table type name (lower case) -> error of every INSERT into it
        self.xact_abort = False
        self.statement_errors = []      # errors that ended a statement while the batch went on
        self.params = params            # "@P1" -> {"type", "value"}
        self.variables = {}             # "@t1" -> {"type": ..., "rows": [...]} or scalar variables
        self.temp_tables = temp_tables  # "#t1" -> {"typeName", "rows"}: lives as long as the session
        self.call = None
        self.output_select = []         # [(variable, column name)]
        self.shapes = [
            (re.compile(r"^SET\s+(\w+)\s+(ON|OFF)$", re.I), self._set),
            (_DECLARE_RE, lambda m: self._declare(m.group(1), m.group(2).strip())),
            (_INSERT_RE, lambda m: self._insert(m.group(1), m.group(2))),
            (re.compile(r"^INSERT\s+INTO\s+(@\w+)\s+SELECT\s+\*\s+FROM\s+(#\w+)$", re.I), self._copy_temp),
            (re.compile(r"^IF\s+OBJECT_ID\('tempdb\.\.(#\w+)'\)\s+IS\s+NOT\s+NULL\s+DROP\s+TABLE\s+(#\w+)$", re.I),
             lambda m: self.temp_tables.pop(m.group(2), None)),
            (re.compile(r"^SELECT\s+\*\s+INTO\s+(#\w+)\s+FROM\s+(@\w+)$", re.I), self._select_into),
            (re.compile(r"^DROP\s+TABLE\s+(#\w+)$", re.I), self._drop),
            (_EXEC_RE, lambda m: self._exec(m.group(1), m.group(2))),
            (_SELECT_VARS_RE, lambda m: self._select_vars(m.group(1))),
        ]

    def parse(self):
        statements = split_top(self.text, ";")
        if all(re.match(r"^(SET|USE)\b", s, re.I) for s in statements):
            return None  # session settings: nothing to answer but DONE
        matched = []
        for s in statements:
            m = next(((handler, m) for regex, handler in self.shapes for m in [regex.match(s)] if m), None)
            matched.append(m)
        if None in matched:
            if len(statements) == 1:  # a text command of its own
                self.call = {"kind": "text", "name": "", "text": self.text, "params": self._plain_params()}
                return self.call
            raise syntax_error(statements[matched.index(None)])
        # As the server does: a run-time error ends only its statement and the
        # batch goes on, unless XACT_ABORT is ON, which ends the whole batch.
        for handler, m in matched:
            try:
                handler(m)
            except SqlError as e:
                if not e.statement_only or self.xact_abort:
                    raise
                self.statement_errors.append(e)
        return self.call

    def _set(self, m):
        if m.group(1).upper() == "XACT_ABORT":
            self.xact_abort = m.group(2).upper() == "ON"

    def _check_insert(self, type_name):
        error = self.failing_inserts.get((type_name or "").lower())
        if error:
            raise SqlError(int(error.get("number", 8115)), error.get("message", "Arithmetic overflow error."),
                           int(error.get("severity", 16)), statement_only=True)

    def _select_vars(self, items):
        for item in split_top(items, ","):
            var, _, alias = item.partition(" ")
            alias = alias.strip()
            column = re.sub(r"^AS\s+", "", alias, flags=re.I).strip("[]") if alias else ""
            if var not in self.variables:
                raise SqlError(137, 'Must declare the scalar variable "%s".' % var)
            self.output_select.append((var, column))

    def _select_into(self, m):
        temp, var = m.group(1), m.group(2)
        table = self.variables.get(var)
        if not table or table.get("scalar"):
            raise SqlError(1087, 'Must declare the table variable "%s".' % var)
        if temp in self.temp_tables:
            raise SqlError(2714, "There is already an object named '%s' in the database." % temp)
        self.temp_tables[temp] = {"typeName": table["typeName"], "rows": list(table["rows"])}

    def _copy_temp(self, m):
        var, temp = m.group(1), m.group(2)
        if temp not in self.temp_tables:
            raise SqlError(208, "Invalid object name '%s'." % temp)
        table = self.variables.get(var)
        if not table or table.get("scalar"):
            raise SqlError(1087, 'Must declare the table variable "%s".' % var)
        self._check_insert(table["typeName"])
        table["rows"].extend(self.temp_tables[temp]["rows"])

    def _drop(self, m):
        if self.temp_tables.pop(m.group(1), None) is None:
            raise SqlError(3701, "Cannot drop the table '%s', because it does not exist." % m.group(1))

    def _plain_params(self):
        return [{"name": n, **v} for n, v in self.params.items()]

    def _declare(self, var, type_text):
        type_text, _, source = (t.strip() for t in type_text.partition("="))
        base = re.match(r"^(\w+)", type_text)
        if base and base.group(1).lower() in _SCALAR_TYPES and "." not in type_text:
            variable = {"type": type_text.lower(), "scalar": True, "value": None}
            if source:
                if source not in self.params:
                    raise syntax_error(source)
                variable["value"] = convert_to(type_text.lower(), self.params[source]["value"])
            self.variables[var] = variable
            return
        if source:
            raise syntax_error(source)
        if not _NAME_RE.match(type_text):
            raise syntax_error(type_text)
        self.variables[var] = {"type": "table", "typeName": normalize_name(type_text), "rows": []}

    def _insert(self, var, values):
        table = self.temp_tables.get(var) if var.startswith("#") else self.variables.get(var)
        if not table or table.get("scalar"):
            raise SqlError(1087, 'Must declare the table variable "%s".' % var)
        self._check_insert(table.get("typeName"))
        tuples = split_top(values, ",")
        if len(tuples) > 1000:
            raise SqlError(10738, "The number of row value expressions in the INSERT statement exceeds the maximum "
                                  "allowed number of 1000 row values.")
        for tup in tuples:
            if not (tup.startswith("(") and tup.endswith(")")):
                raise syntax_error(tup)
            row = []
            for item in split_top(tup[1:-1], ","):
                if item not in self.params:
                    raise syntax_error(item)
                row.append(dict(self.params[item]))
            table["rows"].append(row)

    def _exec(self, name, args):
        if not _NAME_RE.match(name):
            raise syntax_error(name)
        params = []
        for arg in split_top(args, ","):
            m = _ARG_RE.match(arg)
            if not m:
                raise syntax_error(arg)
            pname, source, out = m.group(1), m.group(2), bool(m.group(3))
            if source in self.params:
                params.append({"name": pname, **self.params[source]})
            elif source in self.variables:
                var = self.variables[source]
                if var.get("scalar"):
                    param = {"name": pname, "type": var["type"], "value": var["value"]}
                    if out:
                        param.update(output=True, variable=source)
                    params.append(param)
                else:
                    params.append({"name": pname, "type": "table", "typeName": var["typeName"], "rows": var["rows"]})
            else:
                raise SqlError(137, 'Must declare the scalar variable "%s".' % source)
        self.call = {"kind": "proc", "name": normalize_name(name), "text": self.text, "params": params}


def convert_to(type_text, value):
    """A received value assigned to a variable of another type, as the server converts it."""
    if value is None or type_text != "datetime":
        return value
    dt = datetime.datetime.fromisoformat(value)
    midnight = dt.replace(hour=0, minute=0, second=0, microsecond=0)
    ticks = round((dt - midnight).total_seconds() * 300)  # datetime keeps 1/300 s
    return (midnight + datetime.timedelta(milliseconds=round(ticks * 10 / 3))).isoformat(timespec="milliseconds")


def parse_declarations(decl):
    out = []
    for item in split_top(decl or "", ","):
        name, _, type_text = item.partition(" ")
        out.append((name.strip(), type_text.strip().lower()))
    return out


# ---------------------------------------------------------------- sessions

class Server:
    def __init__(self, backend, user, password, database):
        self.backend = backend
        self.user, self.password, self.database = user, password, database
        self.lock = threading.Lock()
        self.calls = []
        self.silent = False
        self.failing_inserts = {}
        self.logins = []         # what each client said at login, without the password
        self.tls = None          # an ssl.SSLContext: every session must use TLS
        self.tls_refusals = []   # handshakes that the client broke off
        # Encoded result sets of the last replies, so that a large scripted
        # reply (a benchmark's product list) costs its encoding once.
        self.encoded = {}

    # ---- control channel
    def control(self, msg):
        cmd = msg.get("cmd")
        with self.lock:
            if cmd == "script":
                self.backend.script(msg)
                self.encoded.clear()
            elif cmd == "calls":
                return {"ok": True, "calls": self.calls}
            elif cmd == "logins":
                return {"ok": True, "logins": self.logins}
            elif cmd == "failInsert":
                self.failing_inserts[normalize_name(msg["typeName"]).lower()] = msg.get("error") or {}
            elif cmd == "tls":
                return {"ok": True, "refusals": self.tls_refusals}
            elif cmd == "clear":
                self.calls = []
                self.tls_refusals = []
                self.failing_inserts = {}
                self.logins = []
                self.backend.clear()
                self.encoded.clear()
            elif cmd == "silent":
                self.silent = bool(msg.get("on", True))
            elif cmd == "login":
                self.user, self.password = msg.get("user"), msg.get("password")
            else:
                raise ValueError("unknown command %r" % cmd)
        return {"ok": True}

    def serve_control(self, conn):
        with conn, conn.makefile("rwb") as f:
            for line in f:
                try:
                    reply = self.control(json.loads(line))
                except Exception as e:  # the test sees what it got wrong
                    reply = {"ok": False, "error": str(e)}
                f.write(json.dumps(reply).encode() + b"\n")
                f.flush()

    # ---- TDS
    def serve_tds(self, conn):
        try:
            with conn:
                self._session(conn)
        except (EOFError, ConnectionError, OSError):
            pass

    def _note_tls_refusal(self, error):
        with self.lock:
            self.tls_refusals.append(str(error) or type(error).__name__)

    def _session(self, conn):
        logged_in = False
        dead = False  # a stalled call said nothing more is sent on this session
        temp_tables = {}
        while True:
            ptype, payload = tds.read_message(conn)
            with self.lock:
                silent = self.silent
            if silent or dead:
                continue
            if ptype == tds.PKT_PRELOGIN and self.tls is None:
                tds.send_message(conn, tds.prelogin_reply())
            elif ptype == tds.PKT_PRELOGIN:
                # This server requires TLS for the whole session, as a server with
                # forced encryption does; a client that cannot encrypt gets no further.
                offered = tds.prelogin_encryption(payload)
                tds.send_message(conn, tds.prelogin_reply(tds.ENCRYPT_ON if offered == tds.ENCRYPT_ON else tds.ENCRYPT_REQ))
                if offered not in (tds.ENCRYPT_OFF, tds.ENCRYPT_ON, tds.ENCRYPT_REQ):
                    return
                channel = tds.TlsChannel(conn, self.tls)
                try:
                    channel.handshake()
                except (ssl.SSLError, EOFError, ConnectionError) as e:
                    self._note_tls_refusal(e)  # the client did not trust us
                    return
                conn = channel
            elif ptype == tds.PKT_LOGIN7:
                login = tds.parse_login7(payload)
                with self.lock:
                    self.logins.append({k: v for k, v in login.items() if k != "password"})
                    ok = self.user is None or (login["user"] == self.user and login["password"] == self.password)
                if ok:
                    tds.send_message(conn, tds.login_ok(login["tds_version"], login["database"] or self.database))
                    logged_in = True
                else:
                    tds.send_message(conn, tds.login_failed(login["user"]))
                    return
            elif ptype == tds.PKT_ATTENTION:
                tds.send_message(conn, tds.done(tds.DONE_ATTN))
            elif not logged_in:
                return
            elif ptype in (tds.PKT_BATCH, tds.PKT_RPC):
                try:
                    if ptype == tds.PKT_BATCH:
                        reply = self._answer(tds.parse_batch(payload), {}, temp_tables, rpc=False)
                    else:
                        reply = self._rpc(payload, temp_tables)
                except DropConnection:
                    return
                except Exception as e:  # a broken script or request: the client gets an error, not a hang
                    print("fake_sqlserver: %r" % e, file=sys.stderr, flush=True)
                    reply = tds.error_token(50000, "The fake server failed: %s" % e) + tds.done(tds.DONE_ERROR)
                if isinstance(reply, Stall):
                    dead = reply.mode == "dead"
                    continue  # a cancel, if the client sends one, is acknowledged below
                tds.send_message(conn, reply)
            elif ptype == tds.PKT_TRANSACTION:
                tds.send_message(conn, tds.done())
            else:
                tds.send_message(conn, tds.error_token(16, "Unexpected packet type %d." % ptype) + tds.done(tds.DONE_ERROR))

    def _rpc(self, payload, temp_tables):
        proc, params = tds.parse_rpc(payload)
        if len(params) > 2100:
            return tds.error_token(8003, "The incoming request has too many parameters. The server supports a maximum of "
                                   "2100 parameters. Reduce the number of parameters and resend the request.") \
                + tds.done(tds.DONE_ERROR, token=tds.TOKEN_DONEPROC)
        if proc != 10 and str(proc).lower() not in ("sp_executesql", "[sp_executesql]"):
            return tds.error_token(2812, "Could not find stored procedure '%s'." % proc) + tds.done(tds.DONE_ERROR, token=tds.TOKEN_DONEPROC)
        if len(params) < 1:
            return tds.error_token(201, "Procedure expects parameter '@statement'.") + tds.done(tds.DONE_ERROR, token=tds.TOKEN_DONEPROC)
        text = params[0][3] or ""
        declared = parse_declarations(params[1][3] if len(params) > 1 else "")
        values = {}
        for (name, decl_type), (_, _, info, value) in zip(declared, params[2:]):
            values[name] = {"type": decl_type or tds.wire_type_name(info), "wire": tds.wire_type_name(info),
                            "value": tds.to_json_value(value)}
        return self._answer(text, values, temp_tables, rpc=True)

    def _answer(self, text, values, temp_tables, rpc):
        """Runs one batch against the backend and encodes its reply."""
        inner = tds.TOKEN_DONEINPROC if rpc else tds.TOKEN_DONE
        tokens = []  # bytes, or ("done", token, status, count) to finish later
        failed = False
        try:
            with self.lock:
                failing = dict(self.failing_inserts)
            batch = Batch(text, values, temp_tables, failing)
            call = batch.parse()
            for e in batch.statement_errors:
                tokens.append(tds.error_token(e.number, e.message, e.severity))
                tokens.append(("done", inner, tds.DONE_ERROR, 0))
                failed = True
            if call is not None:
                with self.lock:
                    self.calls.append(call)
                    backend = self.backend
                try:
                    reply = backend.handle(call)
                except SqlError as e:
                    reply = {"error": {"number": e.number, "message": e.message, "severity": e.severity}}
                if reply.get("stall"):
                    return Stall(reply["stall"])
                if reply.get("dropConnection"):
                    raise DropConnection()
                failed = self._encode_reply(reply, call, batch, tokens, inner) or failed
        except SqlError as e:
            tokens.append(tds.error_token(e.number, e.message, e.severity))
            tokens.append(("done", tds.TOKEN_DONE if not rpc else tds.TOKEN_DONEINPROC, tds.DONE_ERROR, 0))
            failed = True
        if rpc:
            tokens.append(tds.return_status(0))
            tokens.append(("done", tds.TOKEN_DONEPROC, tds.DONE_ERROR if failed else 0, 0))
        elif not tokens or not isinstance(tokens[-1], tuple):
            tokens.append(("done", tds.TOKEN_DONE, 0, 0))
        out = bytearray()
        for i, t in enumerate(tokens):
            if isinstance(t, tuple):
                _, token, status, count = t
                last_done = all(not isinstance(x, tuple) for x in tokens[i + 1:])
                if last_done:
                    status &= ~tds.DONE_MORE
                else:
                    status |= tds.DONE_MORE
                out += tds.done(status, count, token)
            else:
                out += t
        return bytes(out)

    def _encode_reply(self, reply, call, batch, tokens, inner):
        is_proc = call["kind"] == "proc"
        for rs in reply.get("results", []):
            with self.lock:
                known = self.encoded.get(id(rs))
            if known is None or known[0] is not rs:
                known = (rs, tds.result_set(rs.get("columns", []), rs.get("rows", [])))
                with self.lock:
                    if len(self.encoded) >= 16:  # replies made per call are not kept
                        self.encoded.clear()
                    self.encoded[id(rs)] = known
            tokens.append(known[1])
            tokens.append(("done", tds.TOKEN_DONEINPROC if is_proc else inner, tds.DONE_COUNT, len(rs.get("rows", []))))
        if reply.get("rowCount") is not None:
            tokens.append(("done", tds.TOKEN_DONEINPROC if is_proc else inner, tds.DONE_COUNT, int(reply["rowCount"])))
        error = reply.get("error")
        if error:
            tokens.append(tds.error_token(int(error.get("number", 50000)), error.get("message", ""),
                                          int(error.get("severity", 16)), proc=call["name"]))
        if is_proc:
            tokens.append(tds.return_status(int(reply.get("returnStatus", 0))))
            tokens.append(("done", tds.TOKEN_DONEPROC, tds.DONE_ERROR if error else 0, 0))
        elif error:
            tokens.append(("done", inner, tds.DONE_ERROR, 0))
        if batch.output_select:
            outputs = {p.get("variable"): p["name"] for p in call.get("params", []) if p.get("output")}
            columns, row = [], []
            for var, column in batch.output_select:
                columns.append({"name": column, "type": batch.variables[var]["type"]})
                row.append(None if error or var not in outputs else reply.get("output"))
            tokens.append(tds.result_set(columns, [row]))
            tokens.append(("done", inner, tds.DONE_COUNT, 1))
        return bool(error)


class Stall:
    """A call that gets no reply: "cancellable" or "dead" (see REPLY above)."""

    def __init__(self, mode):
        if mode not in ("cancellable", "dead"):
            raise ValueError("stall is cancellable or dead, not %r" % mode)
        self.mode = mode


def listen(port=0):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(16)
    return s


def accept_loop(sock, handler):
    while True:
        conn, _ = sock.accept()
        threading.Thread(target=handler, args=(conn,), daemon=True).start()


BACKENDS = {"scripted": ScriptedBackend, "shop": shopdb.ShopBackend}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--user")
    ap.add_argument("--password")
    ap.add_argument("--database", default="shop")
    ap.add_argument("--mode", choices=sorted(BACKENDS), default="scripted")
    ap.add_argument("--shop-file", help="shop mode: SQLite file of the shop database (default: in memory)")
    ap.add_argument("--seed", action="store_true", help="shop mode: start with the demo catalogue")
    ap.add_argument("--tls-cert", help="require TLS with this PEM certificate (TLS 1.2 inside PRELOGIN, as TDS 7.x does)")
    ap.add_argument("--tls-key", help="the PEM private key of --tls-cert")
    args = ap.parse_args()

    backend = shopdb.ShopBackend(args.shop_file, args.seed) if args.mode == "shop" else BACKENDS[args.mode]()
    server = Server(backend, args.user, args.password, args.database)
    if args.tls_cert:
        server.tls = tds.tls_context(args.tls_cert, args.tls_key or args.tls_cert)
    tds_sock, control_sock = listen(), listen()
    threading.Thread(target=accept_loop, args=(control_sock, server.serve_control), daemon=True).start()
    print("LISTENING %d %d" % (tds_sock.getsockname()[1], control_sock.getsockname()[1]), flush=True)
    try:
        accept_loop(tds_sock, server.serve_tds)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
