#!/usr/bin/env python3
"""Grow a copy of a checked-in vault index to about N items.

The index given is one `vorpdi checkin` wrote. Its items, with their
revisions, previews, workspace files and structure links, are copied again
and again as whole blocks: each copy gets new item ids, new UUIDs, part numbers
and workspace paths with a suffix of its own (`~2`, `~3`, ...), and its links
point at the items of the same copy. The stored files are shared: a copy's
revisions name the same hashes, which the store holds. So every row is one a
check-in of a renamed copy of the workspace would have written.

The item list's own tables are left to the index's triggers, which fill
them as the copied rows go in. The columns are read from the index itself;
a table this script does not know how to copy, or a known table with a
column it does not expect to carry an item id, stops it rather than leaving
rows pointing nowhere.

    grow-vault.py INDEX N
"""
import os
import sqlite3
import sys
import uuid

# Per table: the columns naming an item, and the columns made unique per copy.
ITEM_COLUMNS = {
    "items": ["id"],
    "revisions": ["item_id"],
    "previews": ["item_id"],
    "workspace_files": ["item_id"],
    "links": ["parent_item_id", "child_item_id"],
}
# Tables that describe the vault as a whole or its history: not copied.
LEFT_AS_THEY_ARE = {"meta", "operations"}
# The item list's tables (the latest revisions' times, the trigrams of part
# numbers and file names): the index's own triggers write their rows as the
# copied items and revisions go in.
KEPT_BY_THE_INDEX = {"latest_revisions", "items_text", "items_text_data", "items_text_idx",
                     "items_text_content", "items_text_docsize", "items_text_config"}


def columns(db, table):
    return [row[1] for row in db.execute(f'PRAGMA table_info("{table}")')]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: grow-vault.py INDEX N")
    path, target = sys.argv[1], int(sys.argv[2])
    db = sqlite3.connect(path)
    tables = [r[0] for r in db.execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")]
    for table in tables:
        if table in LEFT_AS_THEY_ARE or table in KEPT_BY_THE_INDEX:
            continue
        if table not in ITEM_COLUMNS:
            sys.exit(f"grow-vault: the index has a table '{table}' this script cannot copy")
        cols = columns(db, table)
        for col in cols:
            if (col.endswith("item_id") or col == "id") and col not in ITEM_COLUMNS[table]:
                sys.exit(f"grow-vault: {table}.{col} looks like an item id this script does not map")
        for col in ITEM_COLUMNS[table]:
            if col not in cols:
                sys.exit(f"grow-vault: {table} has no column {col}")
    for col in ("uuid", "part_number"):
        if col not in columns(db, "items"):
            sys.exit(f"grow-vault: items has no column {col}")

    base = db.execute("SELECT COUNT(*) FROM items").fetchone()[0]
    if base == 0:
        sys.exit("grow-vault: the index has no items")
    copies = max(1, -(-target // base))
    rows = {t: (columns(db, t), db.execute(f'SELECT * FROM "{t}"').fetchall())
            for t in ITEM_COLUMNS if t in tables}
    next_id = db.execute("SELECT MAX(id) FROM items").fetchone()[0] + 1
    made = base
    db.execute("BEGIN")
    for copy in range(2, copies + 1):
        if made >= target:
            break
        suffix = f"~{copy}"
        folder = f"copy{copy}"
        ids = {}
        for row in rows["items"][1]:
            ids[row[rows["items"][0].index("id")]] = next_id
            next_id += 1
        for table, (cols, table_rows) in rows.items():
            mapped = [cols.index(c) for c in ITEM_COLUMNS[table]]
            out = []
            for row in table_rows:
                row = list(row)
                for i in mapped:
                    # A link to a file outside the vault names item 0: kept.
                    if row[i] in ids:
                        row[i] = ids[row[i]]
                if table == "items":
                    row[cols.index("uuid")] = str(uuid.uuid4())
                    row[cols.index("part_number")] += suffix
                elif table == "workspace_files":
                    p = cols.index("path")
                    row[p] = os.path.join(os.path.dirname(row[p]), folder, os.path.basename(row[p]))
                out.append(row)
            marks = ", ".join("?" * len(cols))
            names = ", ".join(f'"{c}"' for c in cols)
            db.executemany(f'INSERT INTO "{table}" ({names}) VALUES ({marks})', out)
        made += base
    db.execute("COMMIT")
    print(db.execute("SELECT COUNT(*) FROM items").fetchone()[0])


if __name__ == "__main__":
    main()
