-- Grows a server vault to about :target items, as grow-vault.py grows a
-- folder's index: its items and their revisions are copied again and again
-- as whole blocks, each copy with new ids and UUIDs and part numbers with a
-- suffix of its own (~2, ~3, ...); the revisions name the same stored files.
-- The items answers read nothing else: structure links, previews and
-- workspace files are not copied. The vault's triggers fill the item list's
-- table as the rows go in.
--     psql ADDRESS -v target=N -f grow-pg-vault.sql
\set ON_ERROR_STOP on
BEGIN;
CREATE TEMP TABLE base_items AS SELECT * FROM items;
CREATE TEMP TABLE base_revisions AS SELECT * FROM revisions;
SELECT count(*) AS base, max(id) AS top FROM base_items \gset
SELECT greatest(1, ceil(:target::numeric / :base)::integer) AS copies \gset
INSERT INTO items (id, uuid, part_number, file_type, state, checked_out_by, checked_out_at)
  SELECT b.id + :top * (k - 1), gen_random_uuid()::text, b.part_number || '~' || k, b.file_type,
         b.state, b.checked_out_by, b.checked_out_at
  FROM base_items b, generate_series(2, :copies) k;
INSERT INTO revisions (item_id, number, file_name, hash, size, author, created_at, comment)
  SELECT r.item_id + :top * (k - 1), r.number, r.file_name, r.hash, r.size, r.author,
         r.created_at, r.comment
  FROM base_revisions r, generate_series(2, :copies) k;
SELECT setval(pg_get_serial_sequence('items', 'id'), (SELECT max(id) FROM items));
COMMIT;
-- What autovacuum would soon do on a server of its own.
ANALYZE items;
ANALYZE revisions;
SELECT to_regclass('latest_revisions') IS NOT NULL AS listed \gset
\if :listed
ANALYZE latest_revisions;
\endif
SELECT count(*) FROM items;
