#include "core/PLiveMethod.h"

#include <gtest/gtest.h>

namespace {

class PNullSample;

// A neighbour interface with a do-nothing default, as the game's are.
class ISample {
 public:
  using Null = PNullSample;
  virtual ~ISample() = default;
  virtual int Count() = 0;
  virtual void Reset(int to) = 0;
  virtual const char* Name() const = 0;
};

class PNullSample : public ISample {
 public:
  int Count() override { return 0; }
  void Reset(int to) override {}
  const char* Name() const override { return nullptr; }
};

// Answers Count and Name, and leaves Reset to the default.
class PartialSample : public PNullSample {
 public:
  int Count() override { return 3; }
  const char* Name() const override { return "partial"; }
};

// A provider of a second interface as well: its ISample part is not at the object's start.
class IOther {
 public:
  virtual ~IOther() = default;
  virtual int Other() { return 1; }
};
class MixedSample : public IOther, public PNullSample {
 public:
  void Reset(int to) override {}
};

TEST(PLiveMethodTest, TellsTheProvidersOwnMethodsFromTheDefaults) {
  using Installed = PInstalled<ISample>;
  EXPECT_FALSE(PIsLiveMethod(&ISample::Count)) << "the default answers everything";
  EXPECT_FALSE(PIsLiveMethod(&ISample::Name));

  PartialSample partial;
  Installed::Install(&partial);
  EXPECT_TRUE(PIsLiveMethod(&ISample::Count));
  EXPECT_FALSE(PIsLiveMethod(&ISample::Reset));
  EXPECT_TRUE(PIsLiveMethod(&ISample::Name));

  MixedSample mixed;
  Installed::Install(&mixed);
  EXPECT_FALSE(PIsLiveMethod(&ISample::Count));
  EXPECT_TRUE(PIsLiveMethod(&ISample::Reset));
  EXPECT_FALSE(PIsLiveMethod(&ISample::Name));
  Installed::Install(nullptr);
}

}  // namespace
