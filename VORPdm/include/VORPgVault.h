// A vault on a PostgreSQL server: its index and its stored files in the
// tables of one database, so that a team shares one vault and needs nothing
// but the database. docs/team-vault.md describes the tables and the roles.
//
// The address is libpq's URI, postgresql://USER@HOST:PORT/DB[?sslmode=...];
// the password comes from libpq's usual places (PGPASSWORD, ~/.pgpass or the
// file PGPASSFILE names), never from the address.
#pragma once

#include "VORExport.h"
#include "VORIVaultStore.h"
#include "VORResult.h"
#include "VORVaultIndex.h"

#include <memory>
#include <string>

// The schema of the vault's tables this tool reads and writes.
VOR_EXPORT int VORPgVaultSchemaVersion();

// True for a postgresql:// or postgres:// address.
VOR_EXPORT bool VORIsServerVaultAddress(const std::string& location);
// The address as it may be shown: a password in it is masked.
VOR_EXPORT std::string VORMaskVaultAddress(const std::string& address);

// Opens the vault of a database: its index and its store share one connection,
// so that one change of the index and the files it stores commit together.
// create: a database without a vault gets the tables (when the role may make
// them); otherwise it is refused. busyTimeoutMs: how long a change waits for a
// row another client holds.
VOR_EXPORT HRESULT VOROpenPgVault(const std::string& address, int busyTimeoutMs, bool create,
                                  std::unique_ptr<VORIVaultIndex>& index,
                                  std::unique_ptr<VORIVaultStore>& store, std::string& error);

// Brings the tables of a database's vault to this tool's schema (making them
// in a database without a vault). S_FALSE when they were already there;
// message says what was done.
VOR_EXPORT HRESULT VORUpgradePgVault(const std::string& address, std::string& message,
                                     std::string& error);
