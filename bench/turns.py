"""The order in which a benchmark's commands run in each round.

A command pays for what the one before it left: the caches it filled or
emptied, the memory it let go, the cores it kept busy or left idle for
seconds (an idle core takes a while to come back to speed). Shifting one
fixed order by a place each round keeps every command behind the same
other one, so that one command would always follow a long single-threaded
peer and another always follow a busy one. These orders are a balanced
Latin square (Williams'): over a full cycle of rounds every command runs
behind every other one equally often, and at every place in the round.
"""


def orders(n):
    """The cycle of orders of n commands: n orders for an even n, 2n for an odd one."""
    if n < 1:
        return [[]]
    first, low, high = [0], 1, n - 1
    while len(first) < n:
        first.append(low)
        low += 1
        if len(first) < n:
            first.append(high)
            high -= 1
    rows = [[(place + shift) % n for place in first] for shift in range(n)]
    if n % 2:
        rows += [row[::-1] for row in rows]
    return rows


def order(n, round):
    """The order of n commands (their indices) in round `round`, from 0."""
    cycle = orders(n)
    return cycle[round % len(cycle)]


if __name__ == "__main__":
    # Checks the balance for small sizes: every command behind every other
    # one equally often, and once at every place, over a cycle.
    for n in range(1, 9):
        cycle = orders(n)
        behind = {}
        for row in cycle:
            assert sorted(row) == list(range(n)), (n, row)
            for before, after in zip(row, row[1:]):
                behind[before, after] = behind.get((before, after), 0) + 1
        if n > 1:
            assert len(behind) == n * (n - 1) and len(set(behind.values())) == 1, (n, behind)
        for place in range(n):
            assert sorted(row[place] for row in cycle) == sorted(list(range(n)) * (len(cycle) // n)), (n, place)
    print("balanced orders: ok")
