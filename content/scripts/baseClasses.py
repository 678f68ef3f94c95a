# The bases of the script classes that behaviours and states name. The engine makes one
# instance per node, passing the node's handle, and calls these methods by name; a method a
# class does not define would be reported as a script error, so every call the engine makes
# has a default here.


class ScriptObject:
    def __init__(self, node):
        self.node = node

    def PostInitOnce(self):
        pass

    def Cleanup(self):
        pass

    # A named event; a nonzero answer means the script handled it.
    def EventIn(self, name, sender):
        return 0

    # A state machine's script: each turn of a state without a script of its own, with the
    # time step in seconds.
    def StateFrameMove(self, dt):
        pass

    # A state machine's script: its state has changed (GetStateName names the new one).
    def StateChanged(self):
        pass


class ScriptBehaviourObject(ScriptObject):
    # PScriptBehaviour reports changes of its integer value.
    def IntValue1Changed(self):
        pass
