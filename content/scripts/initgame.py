# Game start-up: run from the data root after "init.py".


def Test_UpdateGameState(dt):
    # Called every frame while the test master is testing; test scripts replace it.
    pass
