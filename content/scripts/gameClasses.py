# The game's script classes, added to the start-up list by "init.py". Class files that levels
# name are loaded on demand from "startupScripts/" into the level's module.


class LevelScript(ScriptObject):
    pass
