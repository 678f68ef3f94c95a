/*
 * Puts a 3D text through its whole life: keyed text that appears only once the shape is set up,
 * drawing that depends on a font and on a visible char ref, and a write to memory that is read
 * back into a second text. The fixture writes a small English text file under a folder of its own,
 * points the data root at it and loads it, so key look-ups run against known entries. These are
 * process-wide settings, which is why tear-down puts each of them back.
 */
#include "gfx/text/P3DText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <string>

#include "core/PDataPaths.h"
#include "render/stream/PStream.h"
#include "core/PackTestFiles.h"
#include "engine/ITextMaster.h"
#include "engine/PNodeFactory.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PObject.h"
#include "support/ScopedPack.h"
#include "ui/PFont.h"
#include "ui/PTextMaster.h"
#include "ui/UiEntry.h"

namespace {

namespace fs = std::filesystem;

// The English texts with a simple text and a key under a data root of the test's own.
class P3DTextTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override {
    // The comma expression in a static initialiser registers the types once per process, however
    // many tests use the fixture.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    // The folder has to exist before the text file is written into it, and the texts can be loaded
    // only after that.
    fs::create_directories(Path("game/data"));
    ASSERT_TRUE(SetDataRootPath((m_dir + "/game/data/").c_str()));
    packtest::WriteText(Path("game/data/texts_en.xml"),
                        "<texts><global><title>Wrecking</title><SimpleTexts><_3>three</_3>"
                        "</SimpleTexts></global></texts>");
    StartEntry(UiEntry());
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
  }
  void TearDown() override {
    // The object goes first, while the text master and the loaded texts it may still refer to are
    // alive.
    object_->FinalCleanup();
    delete object_;
    GetTextMaster()->Reset();
    InstallTextMaster(nullptr);
    GetRessourceMaster()->Reset();
    ResetLanguage();
    SetDataRootPath("");
  }
  // Sets the text up on an object of no group (so it is not tracked).
  void SetUpText(P3DText* text) {
    object_->InitOnce(nullptr);
    object_->SetShape(text);
  }
  // Made anew for each test and deleted in tear-down, even by a test that never sets it up.
  PObject* object_ = PObject::CreateNamed("object");
};

TEST_F(P3DTextTest, KeysShowTheirTextsOnceSetUp) {
  P3DText* text = CreateP3DText("text");
  EXPECT_STREQ(text->GetText(), "EMPTY");
  text->SetTextKey("/global/title");
  EXPECT_STREQ(text->GetText(), "EMPTY") << "not initialised yet";
  SetUpText(text);
  EXPECT_STREQ(text->GetText(), "Wrecking") << "the key set before set-up shows once set up";
  EXPECT_EQ(text->GetColour1(), P3DText::kSetUpColour);
  ASSERT_NE(text->GetMaterial(), nullptr) << "a text without an atomic makes its own material";
  EXPECT_STREQ(text->GetMaterial()->GetName(), "textMaterial");
  // The number becomes the last part of the key: 3 gives "_3". The underscore is needed because an
  // XML element name cannot start with a digit.
  text->SetSimpleText(3);
  EXPECT_STREQ(text->GetTextKey(), "/global/SimpleTexts/_3");
  EXPECT_STREQ(text->GetText(), "three");
  text->SetText(nullptr);
  EXPECT_STREQ(text->GetText(), "three") << "a null text is ignored";
  EXPECT_FALSE(text->IsRenderable()) << "no font";
  EXPECT_EQ(text->MeasureWidth(nullptr), 0.0f);
}

// A character's text shows only while the char ref that shows the character is visible.
TEST_F(P3DTextTest, ACharactersTextFollowsItsCharRef) {
  PFont font;
  POCharRef charRef;
  auto* character = new PCharacter;  // goes with its char ref
  character->AttachCharRef(&charRef);
  PObject* sign = PObject::CreateNamed("sign");
  character->AddChild(sign);
  P3DText* text = CreateP3DText("signText");
  sign->SetShape(text);
  // Initialised with the character as its group; through it the text finds the char ref, which the
  // test never hands to it.
  sign->InitOnce(character);
  text->SetText("Open");
  text->SetFont(&font);
  EXPECT_EQ(text->GetTextCharRef(), &charRef);
  EXPECT_TRUE(text->IsRenderable());
  charRef.SetVisible(0);
  EXPECT_FALSE(text->IsRenderable());
  charRef.SetVisible(1);
  EXPECT_TRUE(text->IsRenderable());
  // The font lives on the stack, so the text lets go of it before the locals are destroyed.
  text->SetFont(nullptr);
}

TEST_F(P3DTextTest, FlowBoxesBelowOneAreOneAndTheBlockHoldsTheListedFields) {
  P3DText* text = CreateP3DText("text");
  SetUpText(text);
  // Zero and a negative size both end as 1, for width and height alike.
  for (float bad : {0.0f, -2.0f}) {
    text->SetFlowBoxWidth(bad);
    text->SetFlowBoxHeight(bad);
    EXPECT_EQ(text->GetFlowBoxWidth(), 1.0f);
    EXPECT_EQ(text->GetFlowBoxHeight(), 1.0f);
  }
  text->SetFlowBoxWidth(2.5f);
  text->SetText("abc");
  text->SetTextKey("/global/none");  // no text: the displayed one stays
  text->SetMaxWidth(3.0f);
  text->SetAlignRight(1);
  text->SetUseRenderQueue(1);
  PNodeFactory& factory = *GetNodeFactory();
  PStream stream;
  ASSERT_EQ(stream.OpenWriteMemory(), 1);
  // The strings add their lengths without a terminator: 3 for "abc" and 12 for the key, so 87
  // bytes here.
  EXPECT_EQ(factory.GetAttributesSize(text, &stream, P3DText::s_typeId),
            72 + 0 + 3 + int(std::strlen("/global/none")));
  EXPECT_EQ(factory.GetAttributeCount(text), 18);

  factory.WriteAttributes(&stream, text, P3DText::s_typeId);
  PStream in;
  // Reads straight from what the first stream wrote, up to its write count, so that stream has to
  // stay open until the copy is filled.
  ASSERT_EQ(in.OpenReadMemory(stream.GetMemory().data, stream.GetWriteCount()), 1);
  P3DText* copy = CreateP3DText("copy");
  factory.ReadAttributes(&in, copy, P3DText::s_typeId);
  EXPECT_STREQ(copy->GetText(), "abc");
  EXPECT_STREQ(copy->GetTextKey(), "/global/none");
  EXPECT_EQ(copy->GetFlowBoxWidth(), 2.5f);
  EXPECT_EQ(copy->GetMaxWidth(), 3.0f);
  EXPECT_EQ(copy->GetAlignRight(), 1);
  EXPECT_EQ(copy->GetUseRenderQueue(), 1);
  // Never set by the test: the value the first text started with.
  EXPECT_EQ(copy->GetFontHeight(), 32);
  // The copy was never set on an object, so the test cleans it up and deletes it itself.
  copy->FinalCleanup();
  delete copy;
}

}  // namespace
