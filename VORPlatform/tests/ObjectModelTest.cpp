/*
 * Checks how an object answers for an interface its own class lacks. The fixture declares a chain
 * of late types and registers a color extension at two levels of it; a test then builds a
 * TestObject under some late type name and asks for ITestColor through a handle, which makes the
 * dictionary pick a class and call its creator. Two global counters record extensions built and
 * destroyed, so lifetimes can be checked as well as answers. The last test loads and unloads the
 * platform itself instead of using the fixture.
 */
#include "VORDictionary.h"
#include "VORList.h"
#include "VORHostTestFixture.h"

#include <string>

namespace {

class ITestShape : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(ITestShape)
  virtual std::string Shape() const = 0;
};

class ITestColor : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(ITestColor)
  virtual std::string Color() const = 0;
};

// A host object whose late type is chosen at construction.
class TestObject : public ITestShape {
public:
  // Both pointers are kept as given, not copied: the type name and the counter must outlive the
  // object.
  explicit TestObject(const char* type, int* destroyed = nullptr)
      : _type(type), _destroyed(destroyed) {}
  ~TestObject() override {
    if (_destroyed) ++*_destroyed;
  }
  const char* IsA() const override { return _type; }
  std::string Shape() const override { return "square"; }
  VOR_QUERY_OWN(VORBaseUnknown, ITestShape)

private:
  const char* _type;
  int* _destroyed;
};

int g_created = 0;
int g_destroyed = 0;

// Name serves both as the late type and as the color returned, so a test can tell from Color()
// which registered class was chosen.
template <const char* Name> class TestColorExtension : public VORExtension, public ITestColor {
public:
  explicit TestColorExtension(VORBaseUnknown* object) : VORExtension(object) { ++g_created; }
  ~TestColorExtension() override { ++g_destroyed; }
  const char* IsA() const override { return Name; }
  std::string Color() const override { return Name; }
  VOR_QUERY_OWN(VORExtension, ITestColor)
};

// Named arrays are needed here because a string literal cannot be a template argument.
constexpr char kGeneric[] = "GenericColor";
constexpr char kSpecific[] = "SpecificColor";

template <const char* Name> VORBaseUnknown* MakeColor(VORBaseUnknown* object) {
  return new TestColorExtension<Name>(object);
}

class ObjectModelTest : public VORHostTest {
protected:
  void SetUp() override {
    VORHostTest::SetUp();
    // The counters are globals and survive from one test to the next, so each test has to start
    // them at zero.
    g_created = g_destroyed = 0;
    VORLateTypes::Declare("TBase", nullptr);
    VORLateTypes::Declare("TChild", "TBase");
    VORLateTypes::Declare("TGrandChild", "TChild");
    // TGrandChild gets no entry of its own, so whatever it answers must come from a parent type.
    VORDictionary::Register("GenericColor", 2, "TBase", ITestColor::IID(), &MakeColor<kGeneric>,
                            nullptr, "Test");
    VORDictionary::Register("SpecificColor", 2, "TChild", ITestColor::IID(), &MakeColor<kSpecific>,
                            nullptr, "Test");
  }
};

TEST_F(ObjectModelTest, LateTypesFollowTheirParents) {
  EXPECT_TRUE(VORLateTypes::IsAKindOf("TGrandChild", "TBase"));
  EXPECT_TRUE(VORLateTypes::IsAKindOf("TChild", "TChild"));
  EXPECT_FALSE(VORLateTypes::IsAKindOf("TBase", "TChild"));
  EXPECT_FALSE(VORLateTypes::IsAKindOf("Unknown", "TBase"));
  TestObject object("TGrandChild");
  EXPECT_TRUE(object.IsAKindOf("TBase"));
  EXPECT_STREQ(object.IsA(), "TGrandChild");
}

TEST_F(ObjectModelTest, MostSpecificLateTypeWins) {
  struct Case {
    const char* type;
    const char* color; // empty: no extension
  } cases[] = {{"TBase", "GenericColor"},
               {"TChild", "SpecificColor"},
               {"TGrandChild", "SpecificColor"},
               {"Other", ""}};
  // The search climbs from the object's own type: TGrandChild has no entry, its parent TChild
  // gives SpecificColor, and TBase is not reached. "Other" is undeclared, so the handle stays
  // empty and compares as an empty string.
  for (const Case& c : cases) {
    VORVar<TestObject> object(new TestObject(c.type));
    VORVar<ITestColor> color(object);
    EXPECT_EQ(color ? color->Color() : std::string(), c.color) << c.type;
  }
}

TEST_F(ObjectModelTest, ExtensionIsCreatedOncePerObjectAndDiesWithIt) {
  int destroyed = 0;
  {
    // The handles live in an inner block so that all of them are released before the final counts
    // are read.
    VORVar<TestObject> object(new TestObject("TChild", &destroyed));
    VORVar<ITestColor> first(object);
    VORVar<ITestColor> second(object);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(g_created, 1);
    // The extension shares its object's count: the object lives while either handle does.
    object = nullptr;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(first->Color(), "SpecificColor");
    // The extension forwards what it lacks to the object, and reaches it through GetImpl.
    VORVar<ITestShape> shape(first);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->Shape(), "square");
    EXPECT_EQ(first->GetImpl(), static_cast<VORBaseUnknown*>(shape.get()));
    EXPECT_EQ(g_destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(g_created, 1);
}

bool RefuseAll(VORBaseUnknown*) {
  return false;
}

TEST_F(ObjectModelTest, PreconditionRefusalFallsBackToLessSpecificClasses) {
  // This entry is the most specific for TGrandChild, but its precondition refuses, so the search
  // goes on to TChild and gives SpecificColor rather than the GenericColor of TBase.
  VORDictionary::Register("Refused", 2, "TGrandChild", ITestColor::IID(), &MakeColor<kGeneric>,
                          &RefuseAll, "Test");
  VORVar<TestObject> grand(new TestObject("TGrandChild"));
  VORVar<ITestColor> color(grand);
  ASSERT_TRUE(color);
  EXPECT_EQ(color->Color(), "SpecificColor");

  VORDictionary::Register("RefusedOnly", 2, "Lonely", ITestColor::IID(), &MakeColor<kGeneric>,
                          &RefuseAll, "Test");
  VORVar<TestObject> lonely(new TestObject("Lonely"));
  EXPECT_FALSE(VORVar<ITestColor>(lonely));
  // A refused class is never built: the one creation is the SpecificColor made for the first
  // object.
  EXPECT_EQ(g_created, 1);
}

TEST_F(ObjectModelTest, QueryByNameAndHandleEquality) {
  VORVar<TestObject> object(new TestObject("TBase"));
  void* out = nullptr;
  ASSERT_EQ(object->QueryInterface("ITestColor", &out), S_OK);
  // The void pointer must be cast to exactly the interface asked for by name; a cast to another
  // base would give a wrong address.
  auto color = VORVar<ITestColor>::Adopt(static_cast<ITestColor*>(out));
  EXPECT_EQ(color->Color(), "GenericColor");
  // out still holds the previous answer here, so the null afterwards shows that a failed query
  // clears it.
  EXPECT_LT(object->QueryInterface("INothing", &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->QueryInterface(static_cast<const char*>(nullptr), &out), E_INVALIDARG);

  // Handles of different interfaces on one object are equal; of two objects, not.
  VORBaseUnknown_var a(object);
  VORBaseUnknown_var b{VORVar<ITestShape>(object)};
  VORVar<TestObject> other(new TestObject("TBase"));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == VORBaseUnknown_var(other));
  VORListValVORBaseUnknown_var list;
  list.Append(a);
  list.Append(VORBaseUnknown_var(other));
  // Locate compares objects, not interface pointers: b was made through ITestShape, yet it matches
  // a at position 1.
  EXPECT_EQ(list.Locate(b), 1);
  EXPECT_EQ(list.Locate(VORBaseUnknown_var(other)), 2);
  EXPECT_EQ(list.Locate(VORBaseUnknown_var(other), 3), 0);
}

TEST_F(ObjectModelTest, KindOneClassesAreCreatedByName) {
  VORDictionary::Register(
      "TestComponent", 1, "VORNull", ITestShape::IID(),
      [](VORBaseUnknown*) -> VORBaseUnknown* { return new TestObject("TestComponent"); }, nullptr,
      "Test");
  VORVar<ITestShape> shape = VORDictionary::Create<ITestShape>("TestComponent");
  ASSERT_TRUE(shape);
  // The returned handle holds the only reference, so the object goes when the handle does.
  EXPECT_EQ(shape->RefCount(), 1u);
  EXPECT_FALSE(VORDictionary::Create<ITestShape>("NoSuchClass"));
  // Entries are removed by the framework name given as the last argument of Register.
  VORDictionary::UnregisterFramework("Test");
  EXPECT_FALSE(VORDictionary::Create<ITestShape>("TestComponent"));
}

TEST(ObjectModelUnload, UnloadEmptiesTheDictionary) {
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  VORLateTypes::Declare("TBase", nullptr);
  VORDictionary::Register("GenericColor", 2, "TBase", ITestColor::IID(), &MakeColor<kGeneric>);
  VORPlatformUnload();
  EXPECT_EQ(VORDictionary::Count(), 0);
  EXPECT_EQ(VORLateTypes::Parent("TBase"), nullptr);
}

} // namespace
