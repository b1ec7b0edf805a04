"""The floors of layers.tsv: which folder lies on which floor and what each floor may use."""
import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layers.tsv")


class Floors:
    def __init__(self, path=TABLE):
        self.order = []  # floor names, bottom up
        self.folders = {}  # folder -> floor
        self.prefixes = {}  # header prefix -> floor
        below = {}
        self.tests_use = {}  # floor -> floors its tests may use besides
        with open(path, encoding="utf-8") as table:
            for number, line in enumerate(table, 1):
                if not line.strip() or line.startswith("#"):
                    continue
                cells = line.rstrip("\n").split("\t")
                if len(cells) != 5:
                    raise ValueError(f"{path}:{number}: five cells wanted, found {len(cells)}")
                name, folders, prefixes, stands_on, tests_use = cells
                if name in below:
                    raise ValueError(f"{path}:{number}: floor {name} twice")
                on = [] if stands_on == "-" else stands_on.split()
                for floor in on:
                    if floor not in below:
                        raise ValueError(f"{path}:{number}: {name} stands on {floor}, which is not below it")
                below[name] = set(on).union(*(below[f] for f in on))
                self.order.append(name)
                self.tests_use[name] = [] if tests_use == "-" else tests_use.split()
                for folder in folders.split():
                    if folder in self.folders:
                        raise ValueError(f"{path}:{number}: folder {folder} on two floors")
                    self.folders[folder] = name
                for prefix in ([] if prefixes == "-" else prefixes.split()):
                    if prefix in self.prefixes:
                        raise ValueError(f"{path}:{number}: header prefix {prefix} on two floors")
                    self.prefixes[prefix] = name
        self.below = below
        for name, extra in self.tests_use.items():
            for floor in extra:
                if floor not in below:
                    raise ValueError(f"{path}: the tests of {name} use {floor}, which is no floor")

    def floor_of_path(self, relpath):
        """The floor of a file or folder relative to the root (the longest listed folder holding
        it), or None."""
        parts = relpath.replace(os.sep, "/").split("/")
        for n in range(len(parts), 0, -1):
            floor = self.folders.get("/".join(parts[:n]))
            if floor:
                return floor
        return None

    def floor_of_header(self, include):
        best = None
        for prefix in self.prefixes:
            if include.startswith(prefix) and (best is None or len(prefix) > len(best)):
                best = prefix
        return self.prefixes[best] if best else None

    def may_use(self, floor, other, test=False):
        if other == floor or other in self.below[floor]:
            return True
        return test and any(other == f or other in self.below[f] for f in self.tests_use[floor])


def is_test_path(relpath):
    """Whether a file lies in a tests, fuzz or testing folder."""
    return any(part in ("tests", "fuzz", "testing") for part in relpath.replace(os.sep, "/").split("/")[:-1])
