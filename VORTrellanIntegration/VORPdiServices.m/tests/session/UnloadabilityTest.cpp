// Whether a document can be unloaded without losing modifications the session
// still needs: the part, product and generic rules over small sessions, the
// walks through users and components, and the PDM side's form of the question.
#include "UnloadTestSession.h"
#include "VORPdiIsModifiedDocUnloadable.h"
#include "VORTrace.h"

#include <vector>

namespace {

using FileSpec = UnloadFileSpec;

// One row of the decision table. Build writes and opens the files and gives them their states,
// then the question is put to the document named by asked; the last two fields are the answers
// expected for it.
struct UnloadableCase {
  const char* name;
  std::vector<FileSpec> files; // written and opened in this order
  std::string asked;
  // Expected answers as 0 or 1. The two are independent: a lock gives 0 and 0 whatever the status,
  // an unmodified part gives 0 and 1, and a modified part gives 1 with either answer, depending on
  // its users.
  unsigned char modified;
  unsigned char unloadable;
};

class UnloadabilityTest : public UnloadSessionTest,
                          public ::testing::WithParamInterface<UnloadableCase> {};

// Runs one row. For example, a part with status 3 in a product with status 2 that sits in a
// product with status 3 must answer 1 and 0, because the walk passes through the middle product
// and meets the modified one. With status 0 at the top the same part answers 1 and 1.
TEST_P(UnloadabilityTest, DecidesFromStatusLocksAndLinks) {
  const UnloadableCase& c = GetParam();
  Build(c.files);
  VORDocument* asked = Loaded(c.asked);
  // An ASSERT that fails inside Build returns from Build only, so the test would go on; this check
  // stops it before a null document is asked about.
  ASSERT_NE(asked, nullptr);
  // 7 is neither of the possible answers, so an output that the call leaves unwritten fails the
  // comparisons below.
  unsigned char modified = 7, unloadable = 7;
  EXPECT_EQ(VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(asked, modified, unloadable),
            S_OK);
  EXPECT_EQ(modified, c.modified);
  EXPECT_EQ(unloadable, c.unloadable);
}

// A part "p", products above and below it; statuses as the case names say.
const UnloadableCase kCases[] = {
    {"LockedProductIsNeitherUnloadableNorModified",
     {{"p.vorpart"}, {"top.vorproduct", {"p.vorpart"}, {}, 3, true}},
     "top.vorproduct",
     0,
     0},
    {"LockedPartIsNeitherUnloadableNorModified",
     {{"p.vorpart", {}, {}, 3, true}},
     "p.vorpart",
     0,
     0},
    {"LockedModelIsNeitherUnloadableNorModified",
     {{"m.model", {}, {}, 0, true, true}},
     "m.model",
     0,
     0},
    {"UnmodifiedPartIgnoresItsModifiedUsers",
     {{"p.vorpart", {}, {}, 0}, {"top.vorproduct", {"p.vorpart"}, {}, 3}},
     "p.vorpart",
     0,
     1},
    {"ModifiedBySynchroPartWithoutUsers", {{"p.vorpart", {}, {}, 1}}, "p.vorpart", 1, 1},
    {"DirtyThroughLinksPartWithoutUsers", {{"p.vorpart", {}, {}, 2}}, "p.vorpart", 1, 1},
    {"ModifiedPartWithoutUsers", {{"p.vorpart", {}, {}, 3}}, "p.vorpart", 1, 1},
    {"ModifiedPartUsedByModifiedProduct",
     {{"p.vorpart", {}, {}, 3}, {"top.vorproduct", {"p.vorpart"}, {}, 3}},
     "p.vorpart",
     1,
     0},
    {"PartUsedByProductModifiedBySynchro",
     {{"p.vorpart", {}, {}, 2}, {"top.vorproduct", {"p.vorpart"}, {}, 1}},
     "p.vorpart",
     1,
     0},
    {"WalkGoesUpThroughADirtyThroughLinksProduct",
     {{"p.vorpart", {}, {}, 3},
      {"sub.vorproduct", {"p.vorpart"}, {}, 2},
      {"top.vorproduct", {"sub.vorproduct"}, {}, 3}},
     "p.vorpart",
     1,
     0},
    {"WalkUpFindsOnlyUnmodifiedUsers",
     {{"p.vorpart", {}, {}, 3},
      {"sub.vorproduct", {"p.vorpart"}, {}, 2},
      {"top.vorproduct", {"sub.vorproduct"}, {}, 0}},
     "p.vorpart",
     1,
     1},
    {"ModifiedProductIgnoresItsCleanComponents",
     {{"p.vorpart", {}, {}, 0}, {"top.vorproduct", {"p.vorpart"}, {}, 3}},
     "top.vorproduct",
     1,
     0},
    {"ProductModifiedBySynchro",
     {{"p.vorpart", {}, {}, 0}, {"top.vorproduct", {"p.vorpart"}, {}, 1}},
     "top.vorproduct",
     1,
     0},
    {"UnmodifiedProduct",
     {{"p.vorpart", {}, {}, 3}, {"top.vorproduct", {"p.vorpart"}, {}, 0}},
     "top.vorproduct",
     0,
     1},
    {"ProductWhoseOnlyModifiedPartNobodyElseUses",
     {{"p.vorpart", {}, {}, 3}, {"top.vorproduct", {"p.vorpart"}, {}, 2}},
     "top.vorproduct",
     1,
     1},
    {"ProductWhosePartAModifiedOutsiderUses",
     {{"p.vorpart", {}, {}, 3},
      {"top.vorproduct", {"p.vorpart"}, {}, 2},
      {"other.vorproduct", {"p.vorpart"}, {}, 3}},
     "top.vorproduct",
     1,
     0},
    {"ProductAboveASubProductModifiedBySynchro",
     {{"p.vorpart"},
      {"sub.vorproduct", {"p.vorpart"}, {}, 1},
      {"top.vorproduct", {"sub.vorproduct"}, {}, 2}},
     "top.vorproduct",
     1,
     0},
    {"ProductAboveAModifiedSubProduct",
     {{"p.vorpart"},
      {"sub.vorproduct", {"p.vorpart"}, {}, 3},
      {"top.vorproduct", {"sub.vorproduct"}, {}, 2}},
     "top.vorproduct",
     1,
     0},
    {"WalkGoesDownThroughDirtyThroughLinksProducts",
     {{"p.vorpart", {}, {}, 0},
      {"q.vorpart", {}, {}, 3},
      {"sub.vorproduct", {"p.vorpart", "q.vorpart"}, {}, 2},
      {"top.vorproduct", {"sub.vorproduct"}, {}, 2}},
     "top.vorproduct",
     1,
     1},
    {"WalkDownFindsAModifiedDocumentUnderADirtyThroughLinksProduct",
     {{"m.model", {}, {}, 1},
      {"sub.vorproduct", {}, {"m.model"}, 2},
      {"top.vorproduct", {"sub.vorproduct"}, {}, 2}},
     "top.vorproduct",
     1,
     0},
    {"ProductsPointingAtEachOtherEndTheWalk",
     {{"a.vorproduct", {}, {"b.vorproduct"}, 2}, {"b.vorproduct", {}, {"a.vorproduct"}, 2}},
     "a.vorproduct",
     1,
     1},
    {"CycleBelowTheRootEndsTheWalk",
     {{"b.vorproduct", {}, {"c.vorproduct"}, 2},
      {"c.vorproduct", {}, {"b.vorproduct"}, 2},
      {"a.vorproduct", {}, {"b.vorproduct"}, 2}},
     "a.vorproduct",
     1,
     1},
    {"ModelWithUnsavedModifications", {{"m.model", {}, {}, 0, false, true}}, "m.model", 1, 0},
    {"ModelJudgedByItsMemoryStateNotItsDirtyStatus",
     {{"m.model", {}, {}, 3, false, false}},
     "m.model",
     0,
     1},
};

// GoogleTest accepts only letters, digits and underscores in the name of a parameterized test, so
// spaces are removed from the row's name. Names must also stay unique within the table.
std::string CaseName(const ::testing::TestParamInfo<UnloadableCase>& info) {
  std::string name = info.param.name;
  std::erase(name, ' ');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rules, UnloadabilityTest, ::testing::ValuesIn(kCases), CaseName);

// For tests that need their own sequence of calls: they use Write and Open directly and set states
// by hand instead of going through Build.
class UnloadabilityEdgeTest : public UnloadSessionTest {};

TEST_F(UnloadabilityEdgeTest, NullAndUnloadedDocuments) {
  unsigned char modified = 7, unloadable = 7;
  // A null document is an error of the caller, unlike an unloaded one further down, which gets
  // S_OK and an answer.
  EXPECT_EQ(VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(nullptr, modified, unloadable),
            E_INVALIDARG);

  Write("p.vorpart");
  // Open also keeps a handle on the document, which is what allows the pointer to be used after
  // UnloadDocument below.
  VORDocument* part = Open("p.vorpart");
  part->SetDirtyStatus(VOROmbDocModified);
  part->Lock();
  // The lock is released before the unload, and the modified status is left in place so that the
  // document still carries it when it is asked about.
  ASSERT_EQ(part->Unlock(), S_OK);
  ASSERT_EQ(part->GetSession()->UnloadDocument(part), S_OK);
  ASSERT_TRUE(part->IsNull());
  // Whatever its type and state, a document that left has nothing to lose.
  part->Lock();
  // The document is now locked, modified and unloaded at once. A loaded part in that state answers
  // 0 and 0 (LockedPartIsNeitherUnloadableNorModified), so the expected 0 and 1 show that being
  // unloaded is decided before the lock.
  EXPECT_EQ(VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(part, modified, unloadable),
            S_OK);
  EXPECT_EQ(modified, 0);
  EXPECT_EQ(unloadable, 1);
}

// The PDM form turns the answer round and also swaps the outputs: notUnloadable comes first, as an
// int, and modified second. Mixing up the two conventions would reverse a decision.
TEST_F(UnloadabilityEdgeTest, ThePdmSideFormAnswersOneForNotUnloadable) {
  Write("p.vorpart");
  Write("top.vorproduct", {"p.vorpart"});
  VORDocument* top = Open("top.vorproduct");
  // No separate Open for the part: the test relies on the product having brought it into the
  // session.
  VORDocument* part = Loaded("p.vorpart");
  top->SetDirtyStatus(VOROmbDocModified);

  int notUnloadable = 7;
  unsigned char modified = 7;
  EXPECT_EQ(VORPdiIsDocUnloadable(top, notUnloadable, modified), S_OK);
  EXPECT_EQ(notUnloadable, 1);
  EXPECT_EQ(modified, 1);

  // The part itself is unmodified, so its modified user does not count and it can go: 0 for
  // notUnloadable, 0 for modified.
  EXPECT_EQ(VORPdiIsDocUnloadable(part, notUnloadable, modified), S_OK);
  EXPECT_EQ(notUnloadable, 0);
  EXPECT_EQ(modified, 0);

  // The start values differ from what is expected of a written output. On a null document
  // notUnloadable must keep its 7, while modified must change from 0 to 1.
  notUnloadable = 7;
  modified = 0;
  EXPECT_EQ(VORPdiIsDocUnloadable(nullptr, notUnloadable, modified), E_FAIL);
  EXPECT_EQ(notUnloadable, 7);
  EXPECT_EQ(modified, 1);
}

// The trace has to name the document that blocks the unload, not the one asked about: asking for
// the part must produce a line with the display name of top.
TEST_F(UnloadabilityEdgeTest, TracesNameWhatStandsInTheWay) {
  Write("p.vorpart");
  Write("top.vorproduct", {"p.vorpart"});
  Write("m.model");
  VORDocument* top = Open("top.vorproduct");
  VORDocument* part = Loaded("p.vorpart");
  VORDocument* model = Open("m.model");
  part->SetDirtyStatus(VOROmbDocModified);
  top->SetDirtyStatus(VOROmbDocModified);
  // A model is judged by its memory state, so setting a dirty status here would not produce the
  // trace line.
  model->SetModifiedInMemory(true);

  std::string lines;
  // The sink receives a pointer to the local string, so it is reset to null before the string goes
  // out of scope.
  VORTrace::SetCaptureSink(&lines);
  unsigned char modified = 0, unloadable = 0;
  VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(part, modified, unloadable);
  VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(model, modified, unloadable);
  VORTrace::SetCaptureSink(nullptr);

  EXPECT_NE(lines.find("VORPdi_ULD: " + top->DisplayName().str() +
                       " is Modified or ModifiedBySynchro = NOT UNLOADABLE\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("VORPdi_ULD: Unload Services: The doc is a model and it is dirty = NOT "
                       "UNLOADABLE\n"),
            std::string::npos)
      << lines;
}

// The walk downwards: top is only dirty through links, so its part is examined. That part is
// modified and also used by the modified product other, which makes the part, and with it top, not
// unloadable.
TEST_F(UnloadabilityEdgeTest, ModifiedPartBelowAProductTracesThatItIsNotUnloadable) {
  Write("p.vorpart");
  Write("top.vorproduct", {"p.vorpart"});
  Write("other.vorproduct", {"p.vorpart"});
  VORDocument* top = Open("top.vorproduct");
  // The second user has to be in the session as well; without it the part would have no modified
  // user, as in ProductWhoseOnlyModifiedPartNobodyElseUses, where the answer is 1.
  VORDocument* other = Open("other.vorproduct");
  VORDocument* part = Loaded("p.vorpart");
  part->SetDirtyStatus(VOROmbDocModified);
  top->SetDirtyStatus(VOROmbDocDirtyThroughLinks);
  other->SetDirtyStatus(VOROmbDocModified);

  std::string lines;
  VORTrace::SetCaptureSink(&lines);
  // Starts at 1 so that the expected 0 must have been written by the call.
  unsigned char modified = 0, unloadable = 1;
  EXPECT_EQ(VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(top, modified, unloadable),
            S_OK);
  VORTrace::SetCaptureSink(nullptr);
  EXPECT_EQ(unloadable, 0);
  EXPECT_NE(lines.find("VORPdi_ULD: Unload Services: " + part->DisplayName().str() +
                       " is NOT Unloadable\n"),
            std::string::npos)
      << lines;
}

} // namespace
