# The game's script classes, run from the data root by the game master once the splash
# sequence has shown the loading picture. Class files that levels name are loaded on demand
# from "startupScripts/" into the level's module.


class LevelScript(ScriptObject):
    pass
