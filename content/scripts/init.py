# Engine start-up: run from the executable's folder once the interpreter has started, before
# the game's scripts. Scripts named here with AddStartupScript run after "initgame.py" and
# "baseClasses.py"; the game master runs "gameClasses.py" itself, after the splash sequence.
