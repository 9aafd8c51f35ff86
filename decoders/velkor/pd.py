##
## The VELKOR unit's wire: exchanges, bits and samples from the lines alone.
##

import sigrokdecode as srd

class SamplerateError(Exception):
    pass

# A status nibble (register bits 7 to 4) to the unit's four data bits: the
# pins arrive out of order and BUSY inverted; the same rule for both nibbles
# of a byte, as the PC's translation table has it.
NIBBLE = (4, 5, 6, 7, 12, 13, 14, 15, 0, 1, 2, 3, 8, 9, 10, 11)

# The wire as velkor's own code has it (platform/port/protocol.h); a test of
# velkor's holds these against it.
ATTENTION, CONVERSION, ARM = 0xD0, 0xC0, 0xDF   # the opening pulses
PULSES = {
    ATTENTION: ('attention pulse', 'attention', 'A'),
    CONVERSION: ('conversion pulse', 'conversion', 'C'),
    ARM: ('arm pulse', 'arm', 'R'),
}

D3, D4, D5, D7 = 0x08, 0x10, 0x20, 0x80
HS = 0x08        # status bit 3: low while the unit answers
READY = 0x10     # status bit 4: the unit shows it after the arm pulse
BUSY = 0x80      # status bit 7: the register reads pin 11 inverted
RANGE = 0x30     # status bits 5 and 4: the range code, kept by the translation
RANGES = {0x30: '12', 0x10: '6'}   # full scale in volts; any other code: 2.4
OTHER_RANGE = '2.4'
PULSE_S = 0.1    # every opening pulse, at least
SETTLE_S = 0.001  # from the attention pulse to the range read
PERIOD_BASE = 267  # the sample period in us is this minus the configuration word

class Ann:
    PULSE, WORD, RANGE, CONVERSION, CAPTURE, BIT, NIBBLE, READY, SAMPLE, WARNING = range(10)

class Decoder(srd.Decoder):
    api_version = 3
    id = 'velkor'
    name = 'VELKOR'
    longname = 'MORLESK VELKOR acquisition unit'
    desc = 'Parallel-port protocol of the VELKOR scope and voltmeter unit.'
    license = 'gplv2+'
    inputs = ['logic']
    outputs = []
    tags = ['PC', 'Embedded/industrial']
    channels = tuple({'id': 'd%d' % i, 'name': 'D%d' % i, 'desc': 'Data line %d (pin %d)' % (i, i + 2)}
                     for i in range(8)) + (
        {'id': 's3', 'name': 'S3', 'desc': 'Status bit 3, handshake (pin 15)'},
        {'id': 's4', 'name': 'S4', 'desc': 'Status bit 4, nibble bit 0 (pin 13)'},
        {'id': 's5', 'name': 'S5', 'desc': 'Status bit 5, nibble bit 1 (pin 12)'},
        {'id': 's6', 'name': 'S6', 'desc': 'Status bit 6, nibble bit 3 (pin 10)'},
        {'id': 's7', 'name': 'S7', 'desc': 'Status bit 7, nibble bit 2 (pin 11)'},
    )
    options = (
        {'id': 'source', 'desc': 'Recorded from (trace: s7 as the register reads it; cable: as on pin 11)',
         'default': 'trace', 'values': ('trace', 'cable')},
    )
    annotations = (
        ('pulse', 'Opening pulse'),
        ('word', 'Configuration word'),
        ('range', 'Range query'),
        ('conversion', 'Single conversion'),
        ('capture', 'Capture'),
        ('bit', 'Configuration bit'),
        ('nibble', 'Conversion nibble'),
        ('ready', 'Unit ready'),
        ('sample', 'Capture sample'),
        ('warning', 'Warning'),
    )
    annotation_rows = (
        ('exchanges', 'Exchanges', (Ann.PULSE, Ann.WORD, Ann.RANGE, Ann.CONVERSION, Ann.CAPTURE)),
        ('bits', 'Bits', (Ann.BIT, Ann.NIBBLE, Ann.READY)),
        ('samples', 'Samples', (Ann.SAMPLE,)),
        ('warnings', 'Warnings', (Ann.WARNING,)),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.samplerate = None
        self.data = 0
        self.status = 0
        self.seen_write = False
        self.exchange = None     # what the last pulse opened, while it runs
        self.deadline = None     # a sample at which the exchange looks again
        self.pulse_ss = self.pulse_es = None
        self.pattern = None
        self.phase = 'idle'      # of the handshake: idle, requested, answered, released
        self.req_ss = self.rel_ss = None
        self.req_data = 0
        self.bits = []
        self.nibbles = []
        self.count = 0           # capture samples since the arming
        self.low = None
        self.last_es = None
        self.ready = False

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def metadata(self, key, value):
        if key == srd.SRD_CONF_SAMPLERATE:
            self.samplerate = value

    def put_ann(self, ss, es, cls, texts):
        self.put(ss, max(es, ss), self.out_ann, [cls, texts])

    def warn(self, ss, es, text):
        self.put_ann(ss, es, Ann.WARNING, [text])

    def us(self, samples):
        return samples * 1e6 / self.samplerate

    def samples(self, seconds):
        return int(round(seconds * self.samplerate))

    def nibble(self, status):
        if self.options['source'] == 'cable':
            status ^= BUSY  # the register reads pin 11 inverted
        return NIBBLE[(status >> 4) & 0x0F]

    # The lines as one data byte and one status byte (bits 3 to 7).
    def take(self, pins):
        self.data = sum(pins[i] << i for i in range(8))
        self.status = sum(pins[8 + k] << (3 + k) for k in range(5))

    def decode(self):
        if not self.samplerate:
            raise SamplerateError('Cannot decode without samplerate.')
        try:
            self.run()
        except (EOFError, SystemError):
            # The input ended: libsigrokdecode 0.5 says so through a failed
            # wait(), later releases with EOFError. What is still open ends here.
            self.close_exchange(self.samplenum, self.status)
            if self.phase == 'requested':
                self.warn(self.req_ss, self.samplenum, 'request never answered within the trace')
            raise

    def run(self):
        self.take(self.wait())
        edges = [{c: 'e'} for c in range(13)]  # every line
        while True:
            conds = list(edges)
            if self.deadline is not None:
                conds.append({'skip': max(1, self.deadline - self.samplenum)})
            pins = self.wait(conds)
            n = self.samplenum
            old_data, old_status = self.data, self.status
            self.take(pins)
            if self.deadline is not None and n >= self.deadline:
                self.deadline = None
                self.on_deadline(n)
            self.on_change(n, old_data, old_status)

    # One sample's changes, in the order the PC and the unit make them.
    def on_change(self, n, old_data, old_status):
        d, s = self.data, self.status
        first_write = d != old_data and not self.seen_write
        if d != old_data:
            self.seen_write = True
        if s & HS and not old_status & HS:
            self.rest(n)
        if d & D7 and not old_data & D7:
            self.release(n, old_status)
        # Before the first write the lines are unknown: a first write with D5
        # low is the start of a pulse.
        if not d & D5 and (old_data & D5 or first_write):
            self.pulse_start(n, old_status)
        if d & D5 and not old_data & D5 and self.pattern is not None:
            self.pulse_end(n)
        if (d ^ old_data) & D4 and self.exchange in ('attention', 'attention read'):
            self.begin_config()  # the set-up of the first bit
        if not d & D7 and old_data & D7:
            self.request(n)
        if not s & HS and old_status & HS and self.phase == 'requested':
            self.phase = 'answered'
        if s & READY and not old_status & READY and self.exchange == 'capture' and not self.ready:
            self.ready = True
            self.put_ann(self.pulse_es, n, Ann.READY, ['unit ready', 'ready', 'R'])

    def pulse_start(self, n, status):
        self.close_exchange(n, status)
        if self.phase == 'requested':
            self.warn(self.req_ss, n, 'request never answered')
        self.phase = 'idle'
        self.exchange = 'pulse'
        self.pulse_ss, self.pattern = n, self.data

    def pulse_end(self, n):
        ss, pattern = self.pulse_ss, self.pattern
        self.pattern = None
        self.pulse_es = n
        ms = self.us(n - ss) / 1000
        names = PULSES.get(pattern)
        if names is None:
            self.put_ann(ss, n, Ann.PULSE, ['pulse 0x%02X, %.1f ms' % (pattern, ms), '0x%02X' % pattern])
            self.warn(ss, n, 'pulse 0x%02X opens no exchange of this unit' % pattern)
            self.exchange = None
            return
        self.put_ann(ss, n, Ann.PULSE, ['%s 0x%02X, %.1f ms' % (names[0], pattern, ms),
                                        '%s %.1f ms' % (names[1], ms), names[2]])
        # One sample's grace: a logic analyser may see either edge a sample late.
        if n - ss + 1 < self.samples(PULSE_S):
            self.warn(ss, n, 'pulse 0x%02X of %.1f ms: shorter than 100 ms' % (pattern, ms))
        if pattern == ATTENTION:
            # A configuration transfer or a range query: the PC reads the
            # range 1 ms after the pulse; a request soon after means bits.
            self.exchange = 'attention'
            self.deadline = n + self.samples(SETTLE_S) + 2
        elif pattern == CONVERSION:
            self.exchange = 'conversion'
            self.nibbles = []
        else:
            self.exchange = 'capture'
            self.count = 0
            self.low = None
            self.last_es = None
            self.ready = False

    def on_deadline(self, n):
        if self.exchange == 'attention':
            self.exchange = 'attention read'
            self.deadline = n + self.samples(0.02)
        elif self.exchange == 'attention read':
            self.range_query(self.status)
            self.exchange = None

    # The range the status lines show after the pulse (status: the lines as
    # the query ends, before anything that follows changes them).
    def range_query(self, status):
        ss = self.pulse_es
        es = ss + self.samples(SETTLE_S)
        code = status & RANGE  # the translation keeps status bits 4 and 5 as they are
        volts = RANGES.get(code, OTHER_RANGE)
        self.put_ann(ss, es, Ann.RANGE, ['range query: %s V' % volts, 'range %s V' % volts, volts])

    def begin_config(self):
        self.exchange = 'config'
        self.deadline = None
        self.bits = []

    # Whatever the last pulse opened ends: say what it came to.
    def close_exchange(self, n, status):
        ex = self.exchange
        self.exchange = None
        self.deadline = None
        if ex in ('attention', 'attention read'):
            self.range_query(status)
        elif ex == 'config' and len(self.bits) < 8:
            self.warn(self.pulse_es, n, 'configuration transfer ended after %d of 8 bits' % len(self.bits))
        elif ex == 'conversion' and len(self.nibbles) < 2:
            self.warn(self.pulse_es, n, 'single conversion ended after %d of 2 nibbles' % len(self.nibbles))
        elif ex == 'capture':
            es = self.last_es if self.last_es is not None else n
            self.put_ann(self.pulse_es, es, Ann.CAPTURE,
                         ['capture: %d samples' % self.count, '%d samples' % self.count])

    def request(self, n):
        if self.phase == 'released' and not self.status & HS:
            self.warn(self.rel_ss, n, 'request while the answer line is still low: no rest after the last release')
        self.phase = 'requested'
        self.req_ss = n
        self.req_data = self.data
        if self.exchange in ('attention', 'attention read'):
            self.begin_config()

    # status: the lines just before the release, while the unit still holds
    # its nibble.
    def release(self, n, status):
        if self.phase == 'requested':
            self.warn(self.req_ss, n, 'request never answered')
            self.phase = 'idle'
            return
        if self.phase != 'answered':
            return
        self.phase = 'released'
        self.rel_ss = n
        value = self.nibble(status)
        if self.exchange == 'config':
            bit = (self.req_data >> 4) & 1  # D4 as D7 fell
            k = len(self.bits)
            self.bits.append(bit)
            self.put_ann(self.req_ss, n, Ann.BIT, ['bit %d: %d' % (k, bit), '%d' % bit])
            if len(self.bits) == 8:
                word = sum(b << i for i, b in enumerate(self.bits))
                period = PERIOD_BASE - word
                self.put_ann(self.pulse_es, n, Ann.WORD,
                             ['configuration word %d (0x%02x): period %d us' % (word, word, period),
                              'word %d: %d us' % (word, period), '%d' % word])
                self.exchange = None
        elif self.exchange == 'conversion':
            which = 'low' if not self.nibbles else 'high'
            self.nibbles.append(value)
            self.put_ann(self.req_ss, n, Ann.NIBBLE, ['%s nibble %x' % (which, value), '%x' % value])
            if len(self.nibbles) == 2:
                code = self.nibbles[1] << 4 | self.nibbles[0]
                self.put_ann(self.pulse_es, n, Ann.CONVERSION,
                             ['single conversion: A/D reading %02x' % code, 'A/D %02x' % code, '%02x' % code])
                self.exchange = None
        elif self.exchange == 'capture':
            if self.req_data & D3:  # D3 high asks for the low nibble
                self.low = (self.req_ss, value)
            elif self.low is not None:
                ss, low = self.low
                self.low = None
                code = value << 4 | low
                self.put_ann(ss, n, Ann.SAMPLE, ['sample %d: code %d (%02x)' % (self.count, code, code),
                                                 '%d: %02x' % (self.count, code), '%02x' % code])
                self.count += 1
                self.last_es = n

    def rest(self, n):
        if self.phase == 'released':
            self.phase = 'idle'
