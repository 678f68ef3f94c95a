#pragma once
#include <vector>

#include "engine/PDNode.h"

class PCamera;
class PFont;

// What the text master asks of a text it knows (the 3D text shapes implement it).
class PTextMasterText {
 public:
  virtual ~PTextMasterText() = default;
  // Not empty, with a font, its object visible (and its character's reference, when it has
  // one).
  virtual bool IsTextRenderable() = 0;
  virtual void RenderText(PCamera* camera) = 0;
  virtual const char* GetTextFontName() = 0;
  // By name: the text master's font of that name, or its first font.
  virtual void SetTextFontName(const char* name) = 0;
  // Binds the font object (null: none; the name is kept).
  virtual void SetTextFont(PFont* font) = 0;
  // Shows the text of its key again when initialised and keyed.
  virtual void RefreshText() = 0;
  virtual int UsesRenderQueue() = 0;
  // The object the text is shown on (null before set-up).
  virtual PDNode* GetTextObject() = 0;
  // The char ref of the text's character, null when its group is no character.
  virtual PDNode* GetTextCharRef() { return nullptr; }
};

// The one owner of the fonts and register of the running game's 3D texts: it loads the font
// list, hands fonts out by name, keeps the texts that are renderable now and draws them in the
// screen pass, sets the text-variant suffixes of the text lookup and makes every keyed text
// look its string up again. Reached through GetTextMaster; installed as the engine's text
// master. Main thread only.
class PTextMaster : public PDNode {
 public:
  static constexpr const char* kFontListBinary = "resources/fonts.prb";
  static constexpr const char* kFontListXml = "../media/config/fonts.xml";
  static constexpr int kTextCapacity = 256;

  PTextMaster();
  ~PTextMaster() override;

  // Appends the text; with track, its visibility is followed (see the .cpp). A text without a
  // font name gets the first font.
  void RegisterText(PTextMasterText* text, int track);
  void AddText(PTextMasterText* text, int track) { RegisterText(text, track); }
  // Out of both lists, the order kept.
  void UnregisterText(PTextMasterText* text);
  void RemoveText(PTextMasterText* text) { UnregisterText(text); }
  // Into the visible list when renderable (once), else out of it.
  void UpdateTextVisibility(PTextMasterText* text);
  void UpdateDrawList(PTextMasterText* text) { UpdateTextVisibility(text); }
  // Draws every visible text in list order between BeginTextPass and EndTextPass.
  void RenderTexts(PCamera* camera);
  // The screen pass: alpha blending, depth test and writes off, texture wrap clamped.
  static void BeginTextPass();
  // Depth test and writes on, texture wrap repeated.
  static void EndTextPass();
  // Exact, case-sensitive; the first font when none matches (null without fonts).
  PFont* FindFont(const char* name) const;
  bool HasFonts() const { return !m_fonts.empty(); }
  bool IsReady() const { return HasFonts(); }
  // The font list afresh from "fonts.xml"/"fonts.prb", each font loaded, every text rebound.
  void LoadFonts();
  // With the create-binaries setting, the fonts of every language (their packed files
  // written); then LoadFonts.
  void BuildFontsForAllLanguages();
  void SetTextVariantSuffixes(const char* first, const char* second);
  void ReloadFontGlyphs();
  bool IsReloadingGlyphs() const { return m_reloadingGlyphs; }
  // Every font cleaned up and deleted.
  void FinalCleanupFonts();
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  int GetFontCount() const { return int(m_fonts.size()); }
  PFont* GetFont(int index) const;
  const std::vector<PTextMasterText*>& GetRegisteredTexts() const { return m_texts; }
  const std::vector<PTextMasterText*>& GetVisibleTexts() const { return m_visible; }
  // No texts and no fonts (for tests).
  void Reset();

 private:
  void DeleteFonts();
  void ReadFontList();

  std::vector<PTextMasterText*> m_texts;
  std::vector<PTextMasterText*> m_visible;
  std::vector<PFont*> m_fonts;
  bool m_reloadingGlyphs = false;
};

PTextMaster* GetTextMaster();
// The text master as the engine's text master (TextMaster()).
class ITextMaster;
ITextMaster& TextMasterProvider();
