# Names each value's name and Python type as commands: "name=type".
class typed(abstractscreenrenderer):
    def render(self, state):
        self.commands = ["%s=%s:%s" % (name, type(value).__name__, value) for name, value in sorted(state.items())]
        return None
