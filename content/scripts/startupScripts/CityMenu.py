# The city's menu: its menu character asks to be shown as soon as it is set up, so the level
# location's activation of the level's menus brings it in. It keeps the pages of the player's
# options that the menu lists.


# The options the options menu lists, page by page: [(category name, [option names])], from
# the game state's options master; empty without one (GetGameState answers 0 without a game
# state, a getter None without a value).
def MenuOptionPages():
    state = GetGameState()
    master = state.GetOptionsMaster() if state else None
    pages = []
    if not master:
        return pages
    categories = master.GetOptions()
    for c in range(categories.GetSize()):
        category = categories.Get(c)
        definitions = category.GetOptionDefs()
        names = []
        for d in range(definitions.GetSize()):
            definition = definitions.Get(d)
            if definition.GetInMenu():
                names.append(definition.GetName())
        pages.append((category.GetName(), names))
    return pages


class CityMenu(ScriptObject):
    def PostInitOnce(self):
        self.optionPages = MenuOptionPages()
        # Set while the menu leaves on "play": the level's routes read it when it is gone.
        self.leavesForPlay = 0
        self.node.EventIn("PMenuCharacter::TRANSITION_IN", self.node)

    # "play" and the menu's back input leave the menu for the city. "quit" asks first: the
    # yes/no quit question over the menu, answered to this node. The game takes the answers:
    # "quit_confirm" ends the game, "quit_cancel" gives this menu back.
    def EventIn(self, name, sender):
        if name == "play" or name == "menu_exit":
            self.leavesForPlay = 1 if name == "play" else 0
            self.node.EventIn("PMenuCharacter::TRANSITION_OUT", self.node)
            return 1
        if name != "quit":
            return 0
        level = GetCurrentLevel()
        helper = level.GetLevelMenuHelper() if level else None
        if not helper:
            return 0
        helper.ShowDialogMenuAndExit("/global/quitDialog/title", "/global/quitDialog/text",
                                     self.node, "quit_confirm", "quit_cancel")
        return 1
