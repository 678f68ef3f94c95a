# The city's menu: its menu character asks to be shown as soon as it is set up, so the level
# location's activation of the level's menus brings it in.


class CityMenu(ScriptObject):
    def PostInitOnce(self):
        self.node.EventIn("PMenuCharacter::TRANSITION_IN", self.node)
