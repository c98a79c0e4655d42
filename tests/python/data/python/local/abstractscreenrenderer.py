# The base of the cab screens' renderers. The simulator makes one object of a renderer class with the folder of
# its script, tells it the pixel format, and then, for every render, calls render(state) with the screen's values,
# takes the picture it returns (width * height * 4 bytes, RGBA, rows one after another) with get_width and
# get_height, and posts the user commands getCommands names.


class abstractscreenrenderer:
    def __init__(self, lookup_path):
        self.lookup_path = lookup_path
        self.format = "RGBA"
        self.width = 0
        self.height = 0
        self.commands = []

    def vesko_set_format(self, pixel_format):
        self.format = pixel_format

    def get_width(self):
        return self.width

    def get_height(self):
        return self.height

    def getCommands(self):
        commands, self.commands = self.commands, []
        return commands

    def render(self, state):
        return None
