# Asks for the commands of the request's "commands" value, separated by commas. "nonstring" asks for a command and
# a number, "notalist" for a number.
class commands(abstractscreenrenderer):
    def render(self, state):
        wanted = state.get("commands", "")
        if wanted == "nonstring":
            self.commands = ["mastercontrollerincrease", 7]
        elif wanted == "notalist":
            self.commands = 7
        else:
            self.commands = [name for name in wanted.split(",") if name]
        return None
