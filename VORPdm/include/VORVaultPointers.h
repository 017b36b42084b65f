// What a stored document file points at, read from its bytes alone: the
// vault keeps one row per pointer of every revision it stores, and baselines
// and differences of stored revisions are built from them without a session.
#pragma once

#include "VORExport.h"
#include "VORResult.h"

#include <string>
#include <vector>

// One pointer of a document file.
struct VORVaultPointer {
  std::string target;       // the path as the file writes it (relative to its folder)
  std::string kind;         // the link behaviour: TDM_VOR_PRODUCT_LNK, TDM_VOR_CONTXT_LNK, ...
  std::string instanceName; // an instance: "Bolt.1"; inside a component "CoverKit.1/Washer.1";
                            // a view's document: "Sheet.1/Front"; empty otherwise
  int quantity = 1;
  std::string position; // 12 numbers separated by one space; empty for the identity
};

// The fields of a document file that are its own (not pointers): type,
// UUID, part number, ... in file order, as name and value texts.
struct VORVaultDocumentField {
  std::string name;
  std::string value;
};

// Reads the pointers of a document file, in file order: the root product's
// instances (those of a component placed inside the document through the
// instance that places it, with its position composed), representations,
// links, the documents of drawing views, embedded files. Bytes that are not
// a document file of this format (a picture, a PDF) point at nothing (S_FALSE).
// E_FAIL and error for a document file that cannot be read.
VOR_EXPORT HRESULT VORVaultReadPointers(const std::string& bytes,
                                        std::vector<VORVaultPointer>& pointers,
                                        std::string& error,
                                        std::vector<VORVaultDocumentField>* fields = nullptr);

// The pointer's target resolved against the folder of the file that holds
// it, lexically ("../a/b.vorpart" from "/w/p" gives "/w/a/b.vorpart").
VOR_EXPORT std::string VORVaultResolvePointer(const std::string& folder, const std::string& target);

// A position (12 coefficients) as 12 numbers ("1 0 0 0 1 0 0 0 1 0 0 50"), empty for the identity.
VOR_EXPORT std::string VORVaultPositionText(const double* coefficients);
