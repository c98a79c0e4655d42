# Names the folder it was made with as a command, so that the folder shows in the log.
class clock(abstractscreenrenderer):
    def render(self, state):
        self.commands = ["folder:" + self.lookup_path]
        return None
