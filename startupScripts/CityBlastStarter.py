# Starts the explosion of the level "testCity" once its layer is set up.
import torva


class CityBlastStarter(ScriptObject):
    def PostInitOnce(self):
        level = torva.GetCurrentLevel()
        trigger = level.GetDNodeByName("cityBlastTrigger") if level else None
        if trigger:
            trigger.SetPlay(1)
