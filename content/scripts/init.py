# Engine start-up: run from the executable's folder once the interpreter has started, before
# the game's scripts. The scripts named here run after "initgame.py" and "baseClasses.py".
AddStartupScript('gameClasses.py')
